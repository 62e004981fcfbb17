// Export of the cut images as numbered files.

#include "main/tovra_form.h"

void Ttovra_form::export_buttonClick() {}
