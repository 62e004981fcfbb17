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

// The stretch works on stored values: the physical ones follow from them by BSCALE and BZERO,
// which change nothing in what is shown, and may go beyond the range of a double (BSCALE 1e300)
// where the stored ones never do.
struct Stretch {
  // The stored values shown black before the black point is applied and shown white: the least
  // and the greatest of the data, swapped for a negative BSCALE so that a greater physical value
  // always shows brighter.  Equal for a flat picture, which shows black.
  double low = 0;
  double high = 1;
  double shadows = 0;  // the black point, as a fraction of the way from low to high
  double midtone = 0.5;
  // Where `stored` lies from low (0) to high (1), computed in extended precision so that neither a
  // range of denormal numbers nor one wider than the largest double loses it; 0 when low and high
  // are equal, NaN for NaN.
  double normalised(double stored) const;
  // The shown brightness, 0 to 1, of the normalised value `x`; 0 for NaN.
  double brightness(double x) const;
  // The shown brightness, 0 to 1, of a stored value; 0 for NaN.
  double shown(double stored) const { return brightness(normalised(stored)); }

  // The same stretch told by three values, as the Stretch window shows them and one stretch for a
  // whole set holds them: values at or below the black point show black, the midtone point shows
  // mid grey, values at or above the white point show white.  In the units of low and high.
  double black_point() const { return low + shadows * (high - low); }
  double white_point() const { return high; }
  double midtone_point() const { return black_point() + midtone * (white_point() - black_point()); }
  // The stretch with these points.  The white point is kept above the black point and the midtone
  // point strictly between them, so that any values (a marker dragged past another) give a stretch.
  static Stretch from_points(double black, double midtone, double white);
};

// A stretch of stored values told in physical values (physical = bzero + bscale * stored), and
// back: the set's one stretch is held in physical values, since two files may store one value
// differently (a FITS file with BZERO 32768 and a 16-bit PNG).  For a negative BSCALE the points
// keep their order in physical values, the greater physical value showing brighter.
Stretch physical_stretch(const PictureData& data, const Stretch& stored);
Stretch stored_stretch(const PictureData& data, const Stretch& physical);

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
