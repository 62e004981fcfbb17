// The alignment file: an image set with its points and crop extents.

#include "main/tovra_form.h"

void Ttovra_form::read_buttonClick() {}
void Ttovra_form::write_buttonClick() {}
void Ttovra_form::read_file(const QString&) {}
