#pragma once
// The difference view: the shown image less the reference image, so that what changed between the
// two exposures stands out and what stayed the same vanishes.  Each image's own sky level (its
// median) is taken off first, so that a change of sky glow or transparency between the exposures
// does not show.  The difference is taken on the linear data when both pictures hold it (FITS,
// 16-bit PNG and TIFF), on the luminance of their rasters otherwise, and shown through a stretch
// symmetric around zero: mid grey where nothing changed, lighter where the shown image is brighter
// now, darker where it is fainter.

#include <QImage>
#include <QRectF>
#include <QSize>

#include "imaging/data_sample.h"
#include "imaging/display_data.h"
#include "imaging/picture.h"

namespace tovra {

// Whether a difference of `shown` and `reference` can be made: both hold a picture, of one size
// (aligned cuts).
bool can_difference(const Picture& shown, const Picture& reference);

// Whether the difference of these two is taken on their data: when both hold data.
bool difference_on_data(const Picture& shown, const Picture& reference);

// What one picture brings to a difference: its luminance in the `area` at `size`, in physical
// units when `on_data` and 0 to 255 otherwise, and its sky level over the whole picture (so that
// it does not change as the view moves).
struct DifferenceSide {
  DisplayData values;  // one channel
  SkyLevel sky;
};
DifferenceSide difference_side(const Picture& picture, bool on_data, const QRectF& area, QSize size);

// The stretch of a difference: a difference of `span` or more shows white, of -span or less black,
// and zero mid grey, in a straight line between.
struct DifferenceStretch {
  double span = 1;
  // The shown brightness, 0 to 1, of a difference; mid grey for NaN (nothing known to have changed).
  double shown(double difference) const;
};

// How many standard deviations of the difference's noise the span is: the sky's noise shows as a
// faint grain and a faint object a few noise levels above the sky still shows clearly.
constexpr double difference_span_sigmas = 8;

// The span for two pictures with these sky levels, shown with `pixels_per_display_pixel` data pixels
// averaged into each display pixel: difference_span_sigmas times the noise of their difference as
// shown (their noises added in quadrature, less by the square root of the pixels averaged), so that
// the grain and a faint object look alike at every display size.  Pictures without noise get the
// least positive span, so that any change shows at full strength.
DifferenceStretch difference_stretch(SkyLevel shown, SkyLevel reference, double pixels_per_display_pixel = 1);

// shown - shown sky - (reference - reference sky), pixel by pixel; NaN where either has no data.
// Both sides must be of one size.
DisplayData difference_of(const DifferenceSide& shown, const DifferenceSide& reference);

// The RGB32 rendering of `difference` through `stretch`.
QImage render_difference(const DisplayData& difference, const DifferenceStretch& stretch);

// The whole difference of `shown` against `reference` as a picture of its own, the same size as
// both, shown through the stretch above (the noise of one pixel of each): the canvas then zooms,
// pans and scales it down like any picture.  Its key follows from the two pictures' keys, so that
// the display copies made of it are found again.  Throws PictureError unless
// can_difference(shown, reference), or when memory runs out.
Picture difference_picture(const Picture& shown, const Picture& reference);
// The key of that picture, known before it is made, so that one already made is found again.
qint64 difference_key(const Picture& shown, const Picture& reference);

// The difference view of the `area` of `shown` against `reference` at `size`, in one step.
// Throws PictureError unless can_difference(shown, reference).
QImage difference_image(const Picture& shown, const Picture& reference, const QRectF& area, QSize size);

}  // namespace tovra
