#pragma once
// The one main window, for the code that reaches it from outside its methods.

class Ttovra_form;

extern Ttovra_form* tovra_form;
