#include "main/globals.h"

Ttovra_form* tovra_form = nullptr;
