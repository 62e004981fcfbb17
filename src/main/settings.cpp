// The settings file "tovra.ini" beside the program.

#include "main/tovra_form.h"

void Ttovra_form::load_settings() {}

void Ttovra_form::save_settings() {}
