#include "widgets/image_list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tovra {

namespace {
constexpr int object_role = Qt::UserRole;
}

ImageListBox::ImageListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Not uniform item sizes: Qt would then take every row's width from one entry, and a short
  // name loaded last would cut the longer ones off with no way to scroll to them.
  setContextMenuPolicy(Qt::CustomContextMenu);
}

int ImageListBox::item_at_pos(QPoint position) const {
  const QModelIndex index = indexAt(position);
  return index.isValid() ? index.row() : -1;
}

void* ImageListBox::object_at(int row) const {
  const QListWidgetItem* entry = item(row);
  return entry ? entry->data(object_role).value<void*>() : nullptr;
}

void ImageListBox::add_object(const QString& text, void* object) {
  auto* entry = new QListWidgetItem(text);
  entry->setData(object_role, QVariant::fromValue(object));
  addItem(entry);
}

int ImageListBox::sel_count() const {
  return int(selectedItems().size());
}

void ImageListBox::select_only(int row) {
  const QSignalBlocker quiet(this);
  clearSelection();
  if (QListWidgetItem* entry = item(row)) {
    entry->setSelected(true);
    scrollToItem(entry);  // a long list follows the image shown
  }
  viewport()->update();
}

void ImageListBox::move_entry(int from, int to) {
  if (from == to || !item(from) || to < 0 || to >= count()) return;
  const QSignalBlocker quiet(this);
  const bool was_selected = item(from)->isSelected();
  const bool was_focused = currentRow() == from;
  QListWidgetItem* entry = takeItem(from);
  insertItem(to, entry);
  entry->setSelected(was_selected);
  if (was_focused) selectionModel()->setCurrentIndex(indexFromItem(entry), QItemSelectionModel::NoUpdate);
}

template <typename Handling>
void ImageListBox::report_changes(Handling handling) {
  const int row_before = currentRow();
  const auto selection_before = selectedItems();
  handling();
  if (currentRow() != row_before || selectedItems() != selection_before) Q_EMIT user_click();
}

void ImageListBox::mousePressEvent(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  if (event->button() != Qt::LeftButton) {
    Q_EMIT mouse_down(event->button(), position);
    return;
  }
  QListWidget::mousePressEvent(event);
  Q_EMIT mouse_down(event->button(), position);
  if (item_at_pos(position) >= 0) Q_EMIT user_click();
}

// Dragging with the left button extends the selection entry by entry, each step a change by the
// user that makes the focused entry current.
void ImageListBox::mouseMoveEvent(QMouseEvent* event) {
  report_changes([&] { QListWidget::mouseMoveEvent(event); });
}

void ImageListBox::mouseReleaseEvent(QMouseEvent* event) {
  report_changes([&] { QListWidget::mouseReleaseEvent(event); });
}

void ImageListBox::keyPressEvent(QKeyEvent* event) {
  report_changes([&] { QListWidget::keyPressEvent(event); });
}

}  // namespace tovra
