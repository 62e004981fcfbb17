// Deleting images, moving them up and down in the list, and choosing one with the right button.

#include "main/tovra_form.h"

void Ttovra_form::delete_images(bool) {}
void Ttovra_form::delete_buttonClick() {}
void Ttovra_form::up_buttonClick() {}
void Ttovra_form::down_buttonClick() {}
void Ttovra_form::image_list_boxMouseDown(Qt::MouseButton, QPoint) {}
