// Marks of a moving object: a run that offers the images one by one, as a capture run does, and
// stores where the user clicks the object in each, leaving the alignment points alone.  A right
// click passes an image by; Escape or the command again ends the run; after the last image of the
// list it ends by itself.

#include "objects/object_marks.h"

#include <QAction>
#include <QKeySequence>
#include <QShortcut>
#include <QToolButton>

#include "alignment/alignment_geometry.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "platform/resources.h"
#include "widgets/application.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

void Ttovra_form::connect_object_handlers() {
  mark_object_item->setCheckable(true);  // ticked while a run goes on
  connect(mark_object_item, &QAction::triggered, this,
          [this] { tovra::guarded([&] { mark_object_itemClick(); }); });
  objects.stop_key = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  objects.stop_key->setEnabled(false);
  connect(objects.stop_key, &QShortcut::activated, this,
          [this] { tovra::guarded([&] { end_object_run(); }); });
  connect(Image_canvas, &tovra::ImageCanvas::mouse_pressed, this, [this](Qt::MouseButton button, QPoint at) {
    tovra::guarded([&] { object_canvasMouseDown(button, at); });
  });
  // Clicks belong to one run at a time: a capture run or frame sizing started meanwhile ends this one.
  const auto capture_started = [this] {
    if (objects.marking && (capture.chain_state == 4 || !frame.frame_fixed)) end_object_run();
  };
  connect(select_align_points_item, &QAction::triggered, this, capture_started);
  connect(chain_images_button, &QToolButton::clicked, this, capture_started);
}

void Ttovra_form::mark_object_itemClick() {
  if (objects.marking)
    end_object_run();
  else
    start_object_run();
  mark_object_item->setChecked(objects.marking);
}

void Ttovra_form::start_object_run() {
  if (set.image_count == 0 || playback.slide_show || capture.chain_state == 4 || !frame.frame_fixed) return;
  if (refuse_while_loading()) return;
  for (t_picture* record = set.first_picture; record; record = record->next) {
    record->object_mark.reset();
    record->object_time = {};
  }
  objects.marking = true;
  // Escape ends the run; the Play menu's Stop gives the key up meanwhile, since a key with two
  // shortcuts fires neither.
  stop_item->setShortcut(QKeySequence());
  objects.stop_key->setEnabled(true);
  offer_object_image(0);
}

void Ttovra_form::offer_object_image(int index) {
  if (index < 0 || index >= set.image_count) {
    end_object_run();
    return;
  }
  set.current_index = index;
  image_list_box->select_only(index);
  update_current_picture();
  Image_canvas->setCursor(tovra::capture_cursor());
  Image_canvas->update();  // the prompt follows the image offered
}

void Ttovra_form::end_object_run() {
  if (!objects.marking) return;
  objects.marking = false;
  objects.stop_key->setEnabled(false);
  stop_item->setShortcut(QKeySequence(Qt::Key_Escape));
  mark_object_item->setChecked(false);
  if (capture.chain_state != 4) Image_canvas->setCursor(Qt::ArrowCursor);
  Image_canvas->update();
}

void Ttovra_form::object_canvasMouseDown(Qt::MouseButton button, QPoint position) {
  if (!objects.marking) return;
  if (capture.chain_state == 4 || !frame.frame_fixed) {
    end_object_run();
    return;
  }
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  t_picture* record = set.current_index >= 0 ? record_at(set.current_index) : nullptr;
  if (!record || !record->picture) {
    end_object_run();
    return;
  }
  if (button == Qt::LeftButton) {
    const tovra::CanvasView view = Image_canvas->view();
    const QPoint pixel = tovra::picture_pixel_at(view, position);
    // A click beside the picture marks nothing; the image stays offered.
    if (!QRect(QPoint(), record->picture->size()).contains(pixel)) return;
    QPointF at = QPointF(pixel) + QPointF(0.5, 0.5);
    if (capture.snap_to_star) {
      if (const auto centre = objects.centroid(*record->picture, pixel, snap_radius(view.scale_x())))
        at = *centre;
    }
    set_shown_mark(*record, at, object_exposure_time(*record));
  }
  offer_object_image(set.current_index + 1);
}
