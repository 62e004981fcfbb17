// Marks of a moving object: a run of clicks that stores the object's place in each image.

#include "main/tovra_form.h"

void Ttovra_form::connect_object_handlers() {}

void Ttovra_form::paint_object_marks(QPainter&, const tovra::CanvasView&, const t_picture*) const {}
