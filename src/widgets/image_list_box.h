#pragma once
// The image list: a list with extended selection that tells its handlers about presses of any
// mouse button and about selection changes made by the user (never about those the program
// makes): a click, a drag across entries, a key.  Only the left button selects: a right press
// leaves the selection to its handler, and the middle button does not select at all.  Rows are
// as wide as their own names, so the list scrolls sideways to its longest name.

#include <QListWidget>

namespace tovra {

class ImageListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit ImageListBox(QWidget* parent = nullptr);

  // The entry at `position` in the list's client coordinates, or -1 below the last entry.
  int item_at_pos(QPoint position) const;
  // The record held by entry `row` (its object), or null.
  void* object_at(int row) const;
  void add_object(const QString& text, void* object);
  int sel_count() const;
  // The focused entry (the one last clicked or moved to with the keyboard), or -1.
  int item_index() const { return currentRow(); }
  // Selects exactly entry `row`, the way the program does it: no click is reported.
  void select_only(int row);
  // Moves entry `from`, text and object together, to index `to`; the entries between shift by
  // one and keep their own selected flags, as does the moved entry.  No click is reported.
  void move_entry(int from, int to);

 Q_SIGNALS:
  void mouse_down(Qt::MouseButton button, QPoint position);
  void user_click();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Runs the list's own handling of an event and reports a click when it changed the focused
  // entry or the selection.
  template <typename Handling>
  void report_changes(Handling handling);
};

}  // namespace tovra
