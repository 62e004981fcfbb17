#pragma once
// Reviewing the set: the exposure times shown on the canvas and the animated export.

struct ReviewState {
  bool show_time = false;
};
