// The extended cursor: the crop frame, its editing, and its movement during a capture run.

#include "main/tovra_form.h"

void Ttovra_form::draw_frame() {}
void Ttovra_form::fit_frame(int&, int&) {}
void Ttovra_form::refresh_frame(int, int) {}
void Ttovra_form::cursor_buttonClick() {}
void Ttovra_form::accept_frame_buttonClick() {}
void Ttovra_form::Image_canvasMouseMove(QPoint) {}
void Ttovra_form::canvas_frame_click() {}
void Ttovra_form::FormKeyDown(int) {}
void Ttovra_form::FormKeyUp(int) {}
