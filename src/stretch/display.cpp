// The set's stretch and the difference view: how the canvas shows an image's picture.

#include "imaging/picture.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"

void Ttovra_form::connect_display_handlers() {}

tovra::Picture Ttovra_form::shown_picture(const t_picture* record) const {
  return *record->picture;
}

void Ttovra_form::paint_overlays(QPainter& painter, const tovra::CanvasView& view,
                                 const t_picture* record) const {
  paint_object_marks(painter, view, record);
  paint_time_overlay(painter, view, record);
}
