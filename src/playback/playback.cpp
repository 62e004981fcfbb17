// Stepping through the list and timed playback.  A timed step runs the handler of the step
// button of its direction, so the step buttons and the timer share one path.

#include <QCheckBox>
#include <QLineEdit>

#include "main/tovra_form.h"
#include "platform/image_list_box.h"
#include "platform/interval_timer.h"
#include "playback/playback_rules.h"

void Ttovra_form::parse_interval() {
  // Setting "1" raises the change event again, which then finds nothing to change.
  const QString text = interval_edit->text();
  const QString kept = tovra::parsed_interval_text(text);
  if (kept != text) interval_edit->setText(kept);
}

void Ttovra_form::start_timer() {
  playback.slide_show = true;
  update_list_enabled();
  // A field that is empty or out of range ends the handler here: playback counts as started
  // and the timer keeps whatever it had.
  const qint32 units = tovra::str_to_int(interval_edit->text());
  image_timer->set_interval(tovra::timer_period(units, playback.interval_scale));
  image_timer->set_enabled(true);
}

void Ttovra_form::stop_slide_show() {
  image_timer->set_interval(0);
  image_timer->set_enabled(false);
  playback.slide_show = false;
  update_list_enabled();
}

void Ttovra_form::next_image() {
  set.current_index = tovra::step_index(set.current_index, set.image_count, false);
  image_list_box->select_only(set.current_index);
  show_image();
}

void Ttovra_form::last_image() {
  set.current_index = tovra::step_index(set.current_index, set.image_count, true);
  image_list_box->select_only(set.current_index);
  show_image();
}

void Ttovra_form::msec_checkClick() {
  playback.interval_scale = msec_check->isChecked() ? 1 : 1000;
}

void Ttovra_form::interval_editChange() {
  parse_interval();
}

void Ttovra_form::picture_right_buttonClick() {
  if (set.image_count <= 0) return;
  playback.play_backwards = false;
  next_image();
}

void Ttovra_form::picture_left_buttonClick() {
  if (set.image_count <= 0) return;
  playback.play_backwards = true;
  last_image();
}

void Ttovra_form::animate_right_buttonClick() {
  if (set.image_count <= 0) return;
  playback.play_backwards = false;
  start_timer();
}

void Ttovra_form::animate_left_buttonClick() {
  if (set.image_count <= 0) return;
  playback.play_backwards = true;
  start_timer();
}

void Ttovra_form::stop_buttonClick() {
  stop_slide_show();
}

void Ttovra_form::image_timerTimer() {
  // A tick already due when playback stopped only silences the timer.
  if (!playback.slide_show) {
    image_timer->set_enabled(false);
    return;
  }
  if (playback.play_backwards)
    picture_left_buttonClick();
  else
    picture_right_buttonClick();
}
