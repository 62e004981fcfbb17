#pragma once
// Reviewing the set: the exposure times shown on the canvas and the animated export.

struct ReviewState {
  // The caption of place, name and exposure time in the canvas's corner.
  bool show_time = false;
  // The user has switched the caption on or off in this session: a picture with a time stamp
  // joining the set no longer switches it on.
  bool show_time_chosen = false;
  // The width last asked for the animated export; 0 until one is asked.
  int animation_width = 0;
};
