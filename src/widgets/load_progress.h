#pragma once
// The progress of a load shown inside the window, not in a box of its own: a line of text, a bar
// and a Cancel button, in a strip over the bottom of the canvas.  The window stays usable.

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tovra {

class LoadProgress : public QFrame {
  Q_OBJECT

 public:
  explicit LoadProgress(QWidget* parent);

  // Shows "Loading 4 of 10: name" with the bar at `done` of `total`.
  void report(int done, int total, const QString& next_name);
  // Places the strip along the bottom of `area` (in the parent's coordinates).
  void place_in(const QRect& area);
  QString text() const;
  QPushButton* cancel_button() const { return cancel_; }

 Q_SIGNALS:
  void cancel_clicked();

 private:
  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};

}  // namespace tovra
