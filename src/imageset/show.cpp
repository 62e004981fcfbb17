// Making an image current and putting it on the canvas.

#include <unordered_set>

#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

void Ttovra_form::show_image() {
  if (set.current_index == -1) return;
  const t_picture* record = record_at(set.current_index);
  if (!record || !record->picture) return;
  show_record(record);
}

// The canvas shows a record's picture as the view's settings make it (the set's stretch, the
// difference view), and the overlays follow that showing.
void Ttovra_form::show_record(const t_picture* record) {
  update_view_items();
  // The shown image's copy is asked for first, as the view shows it now.
  const bool another = display.shown_record != record;
  display.shown_record = record;
  if (display.view_generation() != display.copies_generation) keep_display_copies();
  Image_canvas->show_picture(shown_picture(record), view_anchor(record),
                             display.difference ? nullptr : record);
  display.shown_serial = Image_canvas->picture_serial();
  if (another) update_stretch_window();
  follow_shown_record();
}

// Every image of the set keeps a copy at the size the fitted view shows it, through the stretch it
// is shown through, made in the background: asked for as the image joins the set, and again for
// them all when a stretch is chosen, the canvas changes size or Align images cuts them.  The
// difference view is shown without them.
void Ttovra_form::keep_display_copy(const t_picture* record, bool first) {
  if (display.difference || !record->picture) return;
  Image_canvas->keep_fitted_copy(record, shown_picture(record), first);
}

void Ttovra_form::keep_display_copies() {
  display.copies_generation = display.view_generation();
  const t_picture* shown =
      display.shown_record && in_set(display.shown_record) ? display.shown_record : nullptr;
  if (shown) keep_display_copy(shown, true);
  std::unordered_set<const void*> in_list;
  for (int i = 0; i < image_list_box->count(); ++i) {
    const t_picture* record = record_at(i);
    in_list.insert(record);
    if (record != shown) keep_display_copy(record);
  }
  Image_canvas->fitted_copies().forget_unless([&](const void* slot) { return in_list.count(slot) > 0; });
}

// The reference star of a record, where its picture shows it: the zoomed view follows it from
// picture to picture, so that the star stands still even before the pictures are cut.  The
// pixel's centre, so that the same pixel in two pictures is the same place.
std::optional<QPointF> Ttovra_form::view_anchor(const t_picture* record) const {
  if (record->point_in_cut) return QPointF(*record->point_in_cut) + QPointF(0.5, 0.5);
  const bool has_point = record->aligned || record->prev_aligned || set.first_aligned == record;
  if (!has_point) return std::nullopt;
  return QPointF(double(record->x) - record->offset_left + 0.5, double(record->y) - record->offset_top + 0.5);
}

void Ttovra_form::update_current_picture() {
  if (set.current_index == -1) return;
  set.current_picture = record_at(set.current_index);
  show_image();
}

void Ttovra_form::image_list_boxClick() {
  set.current_index = image_list_box->item_index();
  update_current_picture();
}

t_picture* Ttovra_form::record_at(int index) const {
  return static_cast<t_picture*>(image_list_box->object_at(index));
}

// Playback and an extended-cursor run each hold the list while they last; whichever ends first
// must not make it usable while the other still runs.
void Ttovra_form::update_list_enabled() {
  image_list_box->setEnabled(!playback.slide_show && !capture.list_held);
}
