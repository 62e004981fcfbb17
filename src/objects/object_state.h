#pragma once
// Marking a moving object in each image of the set.

struct ObjectState {
  bool marking = false;  // a run that takes object marks rather than alignment points
};
