// The help document and the web documents of the Help menu.

#include "main/tovra_form.h"

void Ttovra_form::contents_itemClick() {}

void Ttovra_form::morvane_menu_itemClick() {}

void Ttovra_form::morvane_website_itemClick() {}
