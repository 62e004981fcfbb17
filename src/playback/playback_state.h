#pragma once
// Timed playback: whether it runs, its direction, and the milliseconds per unit of the interval.

struct PlaybackState {
  bool slide_show = false;
  bool play_backwards = false;
  int interval_scale = 1000;  // 1 when the interval counts milliseconds, 1000 for seconds
};
