// Stepping through the list and timed playback.

#include "main/tovra_form.h"

void Ttovra_form::parse_interval() {}
void Ttovra_form::start_timer() {}
void Ttovra_form::stop_slide_show() {}
void Ttovra_form::next_image() {}
void Ttovra_form::last_image() {}
void Ttovra_form::msec_checkClick() {}
void Ttovra_form::interval_editChange() {}
void Ttovra_form::picture_right_buttonClick() {}
void Ttovra_form::picture_left_buttonClick() {}
void Ttovra_form::animate_right_buttonClick() {}
void Ttovra_form::animate_left_buttonClick() {}
void Ttovra_form::stop_buttonClick() {}
void Ttovra_form::image_timerTimer() {}
