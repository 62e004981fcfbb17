#pragma once
// What the canvas shows of an image beyond its own pixels: one stretch for the whole set, and the
// difference from the reference image.

#include <QtGlobal>
#include <optional>

#include "imaging/stretch.h"

class t_picture;

struct DisplayState {
  // Every picture of linear data shows through one stretch, held in physical values.
  bool same_stretch = false;
  std::optional<tovra::Stretch> set_stretch;
  // Names each stretch the set has had, so that display copies made through an earlier one are
  // never taken for copies through the present one.
  qint64 stretch_serial = 0;
  // The shown image less the reference image.
  bool difference = false;
  // The record whose picture the canvas shows, and the canvas's showing of it: the overlays are
  // drawn for it alone.
  const t_picture* shown_record = nullptr;
  quint64 shown_serial = 0;
};
