#pragma once
// Reviewing the set: the exposure times shown on the canvas and the animated export.

#include <QtGlobal>

#include "review/step_gate.h"

struct ReviewState {
  // The caption of place, name and exposure time in the canvas's corner.
  bool show_time = false;
  // The user has switched the caption on or off in this session: a picture with a time stamp
  // joining the set no longer switches it on.
  bool show_time_chosen = false;
  // The width last asked for the animated export; 0 until one is asked.
  int animation_width = 0;
  // The last press of a step key (Previous or Next image) seen, until its step takes it, and the
  // gate that drops the presses a held key queued up while a step was being shown.
  struct StepPress {
    quint64 stamp = 0;  // the window system's time of the press
    bool repeat = false;
    qint64 arrived = 0;  // on tovra::step_clock_ms()
    bool pending = false;
  };
  StepPress step_press;
  tovra::StepGate step_gate;
};
