#pragma once
// The automatic display stretch of linear data: the median and the median absolute deviation of
// a sample of the pixels set a black point just below the sky background and a midtone transfer
// that lifts the background to a dark grey, so that faint stars and moving objects show without
// any setting.  It changes only what is shown, never the data.

#include <QImage>

#include "imaging/picture_data.h"

namespace tovra {

// The midtone transfer function: maps 0 to 0, 1 to 1 and `midtone` to 0.5.
double midtone_transfer(double midtone, double x);

struct Stretch {
  double low = 0;      // the physical value shown black before the black point is applied
  double high = 1;     // the physical value shown white
  double shadows = 0;  // the black point, as a fraction of high - low
  double midtone = 0.5;
  // The shown brightness, 0 to 1, of a physical value; 0 for NaN.
  double shown(double physical) const;
};

// Where the median of the sky background is shown (a dark grey) and how many normalised median
// absolute deviations below the median the black point lies.
constexpr double stretch_background = 0.25;
constexpr double stretch_shadow_clip = -2.8;

// The stretch for `data`, from a sample of its pixels (NaN and blank pixels left out).
Stretch auto_stretch(const PictureData& data);

// The 8-bit rendering of `data` through `stretch`: Grayscale8 for grey data, RGB888 for colour;
// pixels with no data are black.
QImage render_stretched(const PictureData& data, const Stretch& stretch);
// The same rendering scaled down smoothly to `size` (no larger than the data on either side) as
// RGB32, made row by row without a full-size rendering.
QImage render_stretched(const PictureData& data, const Stretch& stretch, QSize size);

}  // namespace tovra
