#pragma once
// The motion of a moving object on the sky, from its place in several exposures and when each
// was taken: a straight line through the places against time, on the plane that touches the sky
// at the first place.

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "imaging/sky/sky_wcs.h"

namespace tovra {

struct SkyMark {
  SkyPosition position;
  QDateTime time;  // invalid when the image has no time stamp
};

struct SkyMotion {
  double east = 0;               // arc seconds per minute towards the east (right ascension grows)
  double north = 0;              // arc seconds per minute towards the north
  double arcsec_per_minute = 0;  // the rate on the sky
  double position_angle = 0;     // degrees from north through east, 0 to 360; 0 when it does not move
};

// The least-squares motion through the marks with a time, when at least two of them lie at
// different times; nullopt otherwise.
std::optional<SkyMotion> sky_motion(const std::vector<SkyMark>& marks);

// "0.52\"/min  PA 110.0°": the motion as the canvas shows it.
QString format_sky_motion(const SkyMotion& motion);

}  // namespace tovra
