// Reviewing the set: exposure times on the canvas, keys for stepping and playing, the animated
// export.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "review/time_caption.h"
#include "widgets/application.h"
#include "widgets/canvas_geometry.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

// Notes each press of the step keys as the window system delivers it (its time and whether it
// repeats a held key), before the key's menu item steps; a mouse press in between means the next
// step comes from the mouse.
class StepKeyWatcher : public QObject {
 public:
  StepKeyWatcher(Ttovra_form* form, ReviewState::StepPress& press, QList<const QAction*> items)
      : QObject(form), press_(press), items_(std::move(items)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) press_.pending = false;
    if (event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (const QAction* item : items_) {
      if (!item->shortcuts().contains(pressed)) continue;
      press_ = {quint64(key->timestamp()), key->isAutoRepeat(), tovra::step_clock_ms(), true};
      break;
    }
    return false;
  }

 private:
  ReviewState::StepPress& press_;
  QList<const QAction*> items_;
};

}  // namespace

void Ttovra_form::create_review_items() {
  create_play_menu();
}

void Ttovra_form::connect_review_handlers() {
  const auto connect_item = [this](QAction* item, void (Ttovra_form::*handler)()) {
    connect(item, &QAction::triggered, this,
            [this, handler] { tovra::guarded([&] { (this->*handler)(); }); });
  };
  using F = Ttovra_form;
  connect_item(show_time_item, &F::show_time_itemClick);
  const auto connect_step = [this](QAction* item, void (Ttovra_form::*step)()) {
    connect(item, &QAction::triggered, this, [this, step] { tovra::guarded([&] { step_by_key(step); }); });
  };
  connect_step(previous_image_item, &F::picture_left_buttonClick);
  connect_step(next_image_item, &F::picture_right_buttonClick);
  new StepKeyWatcher(this, review.step_press, {previous_image_item, next_image_item});
  connect_item(play_backward_item, &F::animate_left_buttonClick);
  connect_item(play_forward_item, &F::animate_right_buttonClick);
  connect_item(stop_item, &F::stop_buttonClick);
  connect_item(delete_shown_item, &F::delete_shown_imageClick);
  connect_item(export_animation_item, &F::export_animation_itemClick);
  connect_item(export_view_animation_item, &F::export_view_animation_itemClick);
  // The caption counts the list's entries: a change of the list shows at once.
  const QAbstractItemModel* entries = image_list_box->model();
  const auto repaint = [this] { Image_canvas->update(); };
  connect(entries, &QAbstractItemModel::rowsInserted, Image_canvas, repaint);
  connect(entries, &QAbstractItemModel::rowsRemoved, Image_canvas, repaint);
  connect(entries, &QAbstractItemModel::rowsMoved, Image_canvas, repaint);
  connect(entries, &QAbstractItemModel::modelReset, Image_canvas, repaint);
}

void Ttovra_form::step_by_key(void (Ttovra_form::*step)()) {
  const ReviewState::StepPress press = review.step_press;
  review.step_press.pending = false;
  if (press.pending && !review.step_gate.admit(press.stamp, press.repeat, press.arrived)) return;
  (this->*step)();
  // The step is done once it shows: the presses a held key made until then are dropped.
  if (Image_canvas->isVisible()) Image_canvas->repaint();
  review.step_gate.stepped(tovra::step_clock_ms());
}

// The caption is on by default for a set whose pictures carry their times: the first picture
// with a time stamp switches it on, unless the user has switched it on or off in this session.
void Ttovra_form::note_exposure_time(t_picture* record) {
  record->time = tovra::picture_exposure_time(*record->picture);
  if (!record->time || review.show_time || review.show_time_chosen) return;
  review.show_time = true;
  show_time_item->setChecked(true);
  Image_canvas->update();
}

void Ttovra_form::show_time_itemClick() {
  review.show_time = show_time_item->isChecked();
  review.show_time_chosen = true;
  Image_canvas->update();
}

int Ttovra_form::list_place(const t_picture* record) const {
  if (!record) return -1;
  for (int i = 0; i < image_list_box->count(); ++i)
    if (record_at(i) == record) return i;
  return -1;
}

void Ttovra_form::paint_time_overlay(QPainter& painter, const tovra::CanvasView& view,
                                     const t_picture* record) const {
  if (!review.show_time) return;
  // A record that has left the list is not looked into: the canvas may still show its picture.
  const int place = list_place(record);
  if (place < 0) return;
  tovra::paint_caption(painter, view.canvas,
                       tovra::time_caption(place + 1, image_list_box->count(), record->name, record->time));
}
