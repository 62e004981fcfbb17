// Aligning: cutting every image of the aligned chain to the common rectangle around its point.

#include "main/tovra_form.h"

void Ttovra_form::align_buttonClick() {}
void Ttovra_form::align_image(t_picture*) {}
