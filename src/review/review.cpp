// Reviewing the set: exposure times on the canvas, keys for stepping and playing, the animated
// export.

#include "main/tovra_form.h"

void Ttovra_form::create_review_items() {}

void Ttovra_form::connect_review_handlers() {}

void Ttovra_form::paint_time_overlay(QPainter&, const tovra::CanvasView&, const t_picture*) const {}
