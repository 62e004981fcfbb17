// The capture run that takes one alignment point per image.

#include "main/tovra_form.h"

void Ttovra_form::chain_buttonClick() {}
void Ttovra_form::start_chaining() {}
void Ttovra_form::chain_alignment() {}
void Ttovra_form::accept_frame(int, int) {}
void Ttovra_form::Image_canvasMouseDown(Qt::MouseButton, QPoint) {}
