#pragma once
// The display stretch of a picture's samples: a black point, a white point, a curve between them
// and a midtone.  The automatic one is a zscale fit of a sample of the pixels, which shows the sky
// mid grey and a star a few noise levels above it well above the sky, without any setting.  It
// changes only what is shown, never the data.

#include <QImage>

#include "imaging/picture_data.h"

namespace tovra {

// The midtone transfer function: maps 0 to 0, 1 to 1 and `midtone` to 0.5.
double midtone_transfer(double midtone, double x);

// How the way from the black point (0) to the white point (1) is shown before the midtone is
// applied: straight, or lifting the faint end as the inverse hyperbolic sine or the logarithm do.
enum class StretchCurve { linear, asinh, log };
// The curve at `t` (0 to 1, giving 0 to 1), and its inverse.
double curve_value(StretchCurve curve, double t);
double curve_inverse(StretchCurve curve, double y);

// How colour pictures are stretched: each channel alike, or their mean (the luminance) with
// every channel scaled by the same factor, which keeps each pixel's colour.
enum class ColourStretch { per_channel, luminance };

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
  // The midtone transfer applied after the curve: 0.5 shows the curve as it is.
  double midtone = 0.5;
  StretchCurve curve = StretchCurve::linear;
  ColourStretch colour = ColourStretch::per_channel;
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
  // The value shown mid grey.
  double midtone_point() const;
  // The stretch with these points through `curve`.  The white point is kept above the black point
  // and the midtone point strictly between them, so that any values (a marker dragged past
  // another) give a stretch.
  static Stretch from_points(double black, double midtone, double white,
                             StretchCurve curve = StretchCurve::linear);
  // The same stretch at other points, keeping its curve and colour.
  Stretch with_points(double black, double midtone, double white) const;
};

// A stretch of stored values told in physical values (physical = bzero + bscale * stored), and
// back: the set's one stretch is held in physical values, since two files may store one value
// differently (a FITS file with BZERO 32768 and a 16-bit PNG).  For a negative BSCALE the points
// keep their order in physical values, the greater physical value showing brighter.
Stretch physical_stretch(const PictureData& data, const Stretch& stored);
Stretch stored_stretch(const PictureData& data, const Stretch& physical);

// A picture's sky as a stretch is held relative to it: its median level and its noise (the median
// absolute deviation scaled to a standard deviation).
struct StretchSky {
  double median = 0;
  double sigma = 0;
};

// What a pass over a picture's samples tells its stretch: the automatic stretch (a zscale fit of
// an even spread of about 2^18 pixels, NaN and blank pixels left out) and the sky's level and
// noise, all in stored values.
struct StretchMeasures {
  Stretch automatic;
  StretchSky sky;
  // The least and greatest value of every pixel, and the values that leave 0.25 % of the sample
  // below and above them.
  double least = 0, greatest = 1;
  double clip_low = 0, clip_high = 1;
};
StretchMeasures measure_stretch(const PictureData& data);
Stretch auto_stretch(const PictureData& data);
// Black and white points that a user picks by name, in physical values: the automatic zscale fit,
// the least to the greatest value, and the range that holds 99.5 % of the pixels.
enum class StretchPreset { zscale, min_max, percent_99_5 };
struct PresetPoints {
  double black = 0, white = 1;
};
PresetPoints preset_points(const PictureData& data, const StretchMeasures& measures, StretchPreset preset);

// The sky's level and noise in physical values.
StretchSky physical_sky(const PictureData& data, const StretchSky& stored);

// The 8-bit rendering of `data` through `stretch`: Grayscale8 for grey data, RGB888 for colour;
// pixels with no data are black.  A luminance stretch of colour data scales each pixel's channels
// alike, so that the mean of the shown channels is the stretched mean and the colour is kept
// (scaled down together where one would pass white).
QImage render_stretched(const PictureData& data, const Stretch& stretch);
// The same rendering scaled down smoothly to `size` (no larger than the data on either side) as
// RGB32, made row by row without a full-size rendering.
QImage render_stretched(const PictureData& data, const Stretch& stretch, QSize size);

// The shown red, green and blue of one colour pixel under a luminance stretch: `x` are the
// channels' normalised values, `shown_mean` the stretched brightness (0 to 255) of their mean.
void luminance_shown(const Stretch& stretch, const double x[3], double shown_mean, int out[3]);

}  // namespace tovra
