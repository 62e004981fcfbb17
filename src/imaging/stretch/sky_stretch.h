#pragma once
// One stretch for pictures of different skies: the black and white points held in units of each
// picture's sky level and noise (black = sky + black_sigmas x noise), so that a sky that rises
// through a night keeps its grey and a faint star its contrast against it.

#include "imaging/stretch.h"

namespace tovra {

struct SkyStretch {
  double black_sigmas = -5;
  double white_sigmas = 5;
  double midtone = 0.5;  // as Stretch::midtone: the midtone transfer after the curve
  StretchCurve curve = StretchCurve::linear;
  ColourStretch colour = ColourStretch::per_channel;
};

// `physical`, a stretch in physical values, told relative to `sky` (physical values); and back.
// A sky without noise counts as one of noise 1.
SkyStretch relative_to_sky(const Stretch& physical, const StretchSky& sky);
Stretch on_sky(const SkyStretch& relative, const StretchSky& sky);

}  // namespace tovra
