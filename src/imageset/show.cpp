// Making an image current and putting it on the canvas.

#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "platform/image_canvas.h"
#include "platform/image_list_box.h"

void Ttovra_form::show_image() {
  if (set.current_index == -1) return;
  const t_picture* record = record_at(set.current_index);
  if (!record || !record->picture) return;
  Image_canvas->set_picture(record->picture->raster());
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
