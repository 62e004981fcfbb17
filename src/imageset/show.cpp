// Making an image current and putting it on the canvas.

#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

void Ttovra_form::show_image() {
  if (set.current_index == -1) return;
  const t_picture* record = record_at(set.current_index);
  if (!record || !record->picture) return;
  Image_canvas->show_picture(*record->picture);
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

// The list cannot be used while timed playback runs or while an extended-cursor run holds it.
void Ttovra_form::update_list_enabled() {
  image_list_box->setEnabled(!playback.slide_show && !capture.list_held);
}
