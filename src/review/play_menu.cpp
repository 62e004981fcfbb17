// The Play menu: stepping, playback and deleting the image shown, from the keyboard.
//
// The keys keep clear of the keys that other parts of the window use: the arrow keys and Return
// (the crop frame and capture runs see every press of them), the list's own keys (arrows, Home,
// End, Page Up and Down, Space, Ctrl+Space, Ctrl+A, typed letters), and the keys of the interval
// field.  While the interval field has the focus the Play keys do nothing at all, so that typing
// there never steps, starts or deletes.

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "widgets/image_list_box.h"

namespace {

// Keeps `item` enabled exactly while `button` is: the item does what the button does, and only
// when the button could be pressed.
class EnabledFollower : public QObject {
 public:
  EnabledFollower(QAction* item, QWidget* button) : QObject(item), item_(item), button_(button) {
    button->installEventFilter(this);
    item->setEnabled(button->isEnabled());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == button_ && event->type() == QEvent::EnabledChange) item_->setEnabled(button_->isEnabled());
    return false;
  }

 private:
  QAction* item_;
  QWidget* button_;
};

// Takes the keys of `items` for the field it watches: the field gets them as key presses (and
// ignores them), the items' shortcuts never fire while it has the focus.
class FieldKeys : public QObject {
 public:
  FieldKeys(QWidget* field, QList<QAction*> items) : QObject(field), items_(std::move(items)) {
    field->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    auto* key_event = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key_event->keyCombination());
    for (const QAction* item : items_)
      if (item->shortcuts().contains(pressed)) event->accept();
    return false;
  }

 private:
  QList<QAction*> items_;
};

}  // namespace

void Ttovra_form::create_play_menu() {
  play_menu = main_menu->addMenu("&Play");
  previous_image_item = play_menu->addAction("&Previous image");
  previous_image_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  next_image_item = play_menu->addAction("&Next image");
  next_image_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
  play_menu->addSeparator();
  play_backward_item = play_menu->addAction("Play &backward");
  play_backward_item->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
  play_forward_item = play_menu->addAction("Play &forward");
  play_forward_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  stop_item = play_menu->addAction("&Stop");
  stop_item->setShortcut(QKeySequence(Qt::Key_Escape));
  play_menu->addSeparator();
  delete_shown_item = play_menu->addAction("&Delete this image");
  delete_shown_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));

  new EnabledFollower(previous_image_item, picture_left_button);
  new EnabledFollower(next_image_item, picture_right_button);
  new EnabledFollower(play_backward_item, animate_left_button);
  new EnabledFollower(play_forward_item, animate_right_button);
  new EnabledFollower(stop_item, stop_button);
  new EnabledFollower(delete_shown_item, delete_image_button);
  new FieldKeys(interval_edit, play_menu->actions());
}

// The list's Delete for the image shown alone; then the image that takes its place in the list
// is shown, so that the review goes on from there.  Nothing happens where the list's Delete
// cannot be reached (playback, a run holding the list) nor while a run waits for a point: a
// right click on the picture removes the image of a run.
void Ttovra_form::delete_shown_imageClick() {
  if (!delete_image_button->isEnabled() || !image_list_box->isEnabled() || playback.slide_show) return;
  if (capture.chain_state == 4 || !frame.frame_fixed) return;
  const int index = list_place(display.shown_record);
  if (index < 0) return;
  image_list_box->select_only(index);
  set.current_index = index;
  set.current_picture = record_at(index);
  delete_buttonClick();
  if (set.image_count == 0) return;
  if (set.current_index < 0 || set.current_index >= set.image_count) set.current_index = set.image_count - 1;
  image_list_box->select_only(set.current_index);
  update_current_picture();
}
