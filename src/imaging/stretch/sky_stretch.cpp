#include "imaging/stretch/sky_stretch.h"

#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

double noise_of(const StretchSky& sky) {
  return sky.sigma > 0 ? sky.sigma : 1;
}

}  // namespace

SkyStretch relative_to_sky(const Stretch& physical, const StretchSky& sky) {
  const double noise = noise_of(sky);
  return {(physical.black_point() - sky.median) / noise, (physical.white_point() - sky.median) / noise,
          physical.midtone, physical.curve, physical.colour};
}

Stretch on_sky(const SkyStretch& relative, const StretchSky& sky) {
  const double noise = noise_of(sky);
  Stretch stretch;
  stretch.curve = relative.curve;
  stretch.colour = relative.colour;
  stretch.low = sky.median + relative.black_sigmas * noise;
  const double least_span = std::max(std::abs(stretch.low) * 1e-6, 1e-6);
  stretch.high = std::max(sky.median + relative.white_sigmas * noise, stretch.low + least_span);
  stretch.midtone = relative.midtone;
  return stretch;
}

}  // namespace tovra
