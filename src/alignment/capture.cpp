// The capture run that takes one alignment point per image.

#include <QAction>

#include "alignment/alignment_geometry.h"
#include "main/tovra_form.h"
#include "objects/object_marks.h"
#include "pictures/pictures.h"
#include "platform/resources.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

void clear_marks(t_picture* first) {
  for (t_picture* record = first; record; record = record->next) record->aligned = false;
}

}  // namespace

void Ttovra_form::chain_buttonClick() {
  if (refuse_while_loading()) return;
  if (capture.chain_state == 4) {
    if (frame.cursor_mode == 2) draw_frame();
    capture.chain_state = 1;
    capture.list_held = false;
    update_list_enabled();
    capture.awaiting_point = false;
    Image_canvas->setCursor(Qt::ArrowCursor);
    // The points taken so far stay on the aligned chain, which Align images still cuts.
    clear_marks(set.first_picture);
    update_find_points_enabled();
    show_image();
    return;
  }
  if (!frame.frame_fixed) {
    frame.frame_fixed = true;
    capture.list_held = false;
    update_list_enabled();
    show_image();
    return;
  }
  if (set.image_count == 0) return;
  if (frame.cursor_mode == 1)
    start_chaining();
  else
    start_frame_editing();
}

void Ttovra_form::start_chaining() {
  capture.chain_state = 4;
  capture.points_found = false;
  set.clear_aligned();
  clear_marks(set.first_picture);
  set.current_index = 0;
  chain_alignment();
}

void Ttovra_form::chain_alignment() {
  if (set.current_index < 0 || set.current_index >= set.image_count) return;
  t_picture* record = record_at(set.current_index);
  capture.target_picture = record;
  capture.awaited_index = set.current_index;
  // A record already pointed in this run (the list may have been reordered) keeps its place in
  // the chain; any other starts afresh.
  if (!record->aligned) record->next_aligned = record->prev_aligned = nullptr;
  image_list_box->select_only(set.current_index);
  update_current_picture();
  capture.awaiting_point = true;
  Image_canvas->setCursor(tovra::capture_cursor());
  setFocus(Qt::OtherFocusReason);
  update_find_points_enabled();
}

bool Ttovra_form::in_set(const t_picture* record) const {
  for (int i = 0; i < image_list_box->count(); ++i)
    if (record_at(i) == record) return true;
  return false;
}

void Ttovra_form::accept_frame(int x, int y) {
  if (!capture.awaiting_point) return;
  t_picture* target = capture.target_picture;
  if (!target || !in_set(target)) {
    follow_lost_target();
    return;
  }
  const tovra::CanvasView view = Image_canvas->view();
  QPoint pixel = tovra::picture_pixel_at(view, {x, y});
  // The nudge is in picture pixels, so that the point is the frame's centre at any scale.
  if (frame.cursor_mode == 2) pixel += QPoint(frame.nudge_x, frame.nudge_y);
  if (capture.snap_to_star && target->picture)
    pixel = capture.snap(*target->picture, pixel, snap_radius(view.scale_x()));
  const StoredPoint point = stored_point(pixel, view);
  keep_mark_on_picture(*target);
  target->x = point.x;
  target->y = point.y;
  target->offset_top = point.offset_top;
  target->offset_left = point.offset_left;
  target->point_in_cut.reset();  // the point now describes the picture as it is
  target->resampled_from.reset();
  target->registration.reset();  // a click places the image by its whole pixel
  Image_canvas->setCursor(Qt::ArrowCursor);
  capture.awaiting_point = false;
  // The chain holds the records that received their points, in the order they were taken.
  if (!target->aligned) set.append_aligned(target);
  // A zoomed view follows the point from here on to the next picture that has one.
  if (set.current_picture == target) Image_canvas->set_anchor(view_anchor(target));
  if (const int next = next_to_offer(set.current_index + 1); next < set.image_count) {
    set.current_index = next;
    chain_alignment();
  } else {
    end_capture_run();
  }
}

void Ttovra_form::follow_lost_target() {
  const int index = next_to_offer(capture.awaited_index);
  if (index >= 0 && index < set.image_count) {
    set.current_index = index;
    chain_alignment();
  } else {
    end_capture_run();
  }
}

void Ttovra_form::end_capture_run() {
  if (frame.cursor_mode == 2) draw_frame();
  capture.chain_state = 1;
  capture.list_held = false;
  update_list_enabled();
  capture.awaiting_point = false;
  Image_canvas->setCursor(Qt::ArrowCursor);
  update_find_points_enabled();
}

void Ttovra_form::Image_canvasMouseDown(Qt::MouseButton button, QPoint position) {
  if (button == Qt::LeftButton) {
    accept_frame(position.x(), position.y());
    return;
  }
  if (button != Qt::RightButton || capture.chain_state != 4) return;
  // The awaited image is the entry selected alone; it leaves the set and the one that followed
  // it is offered at the same index.
  const int awaited = set.current_index;
  delete_images(false);
  const int index = next_to_offer(awaited);
  if (index >= 0 && index < set.image_count) {
    set.current_index = index;
    chain_alignment();
  } else {
    end_capture_run();
  }
}

void Ttovra_form::snap_to_star_itemClick() {
  capture.snap_to_star = snap_to_star_item->isChecked();
}

void Ttovra_form::subpixel_registration_itemClick() {
  capture.subpixel_registration = subpixel_registration_item->isChecked();
}

void Ttovra_form::set_subpixel_registration(bool on) {
  capture.subpixel_registration = on;
  subpixel_registration_item->setChecked(on);
}

void Ttovra_form::set_snap_to_star(bool on) {
  capture.snap_to_star = on;
  snap_to_star_item->setChecked(on);
}

// A left click takes a point during a run or a mark during a marking run, works the frame while it
// is edited and brings hidden controls back; anywhere else it means nothing, and a left drag may
// move the view.
bool Ttovra_form::left_drag_pans() const {
  return capture.chain_state != 4 && frame.frame_fixed && !controls_hidden && !objects.marking;
}
