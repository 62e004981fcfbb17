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

  // The same stretch told by three physical values, as the Stretch window shows and one stretch
  // for a whole set holds them: values at or below the black point show black, the midtone point
  // shows mid grey, values at or above the white point show white.
  double black_point() const { return low + shadows * (high - low); }
  double white_point() const { return high; }
  double midtone_point() const { return black_point() + midtone * (white_point() - black_point()); }
  // The stretch with these points.  The white point is kept above the black point and the midtone
  // point strictly between them, so that any values (a marker dragged past another) give a stretch.
  static Stretch from_points(double black, double midtone, double white);
};

// Where the median of the sky background is shown (a dark grey) and how many normalised median
// absolute deviations below the median the black point lies.
constexpr double stretch_background = 0.25;
constexpr double stretch_shadow_clip = -2.8;

// The stretch for `data`, from a sample of its pixels (NaN and blank pixels left out).
Stretch auto_stretch(const PictureData& data);

// The 8-bit RGB32 rendering of `data` through `stretch`; pixels with no data are black.
QImage render_stretched(const PictureData& data, const Stretch& stretch);

}  // namespace tovra
