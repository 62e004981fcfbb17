#pragma once
// Resampling a picture into another pixel grid: every pixel of the result takes the source's value
// at the place a map gives it, interpolated with a Lanczos-3 kernel whose ringing is clamped to the
// range of the four source pixels around that place.  The kernel's weights sum to one and have
// their centre of mass on the place, so that flat sky stays flat and stars keep their centroids
// (within a few thousandths of a pixel).  Source pixels without data are left out of the sum; a
// place whose nearest source pixel has none has none either.  The samples stay what they are (16-bit and
// floating-point data stay linear, at their own type; colour is resampled channel by channel).
// A map that is a whole-pixel shift, or a turn by 180 degrees with one, copies the pixels exactly.

#include <QImage>
#include <QSize>
#include <memory>

#include "imaging/picture_data.h"

namespace tovra {

// An affine map from the result's continuous pixel coordinates to the source's:
// source = (m11 * x + m12 * y + dx, m21 * x + m22 * y + dy).  The result's pixel (i, j) takes the
// source's value at the image of its centre (i + 0.5, j + 0.5); source pixel (k, l) has its centre
// at (k + 0.5, l + 0.5).
struct PixelMap {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

// Linear data of `size` resampled from `source` through `map`, at the source's sample type,
// channels, scaling and blank value, stored top row first in native byte order.  A result pixel
// whose place lies outside the source ([0, width] x [0, height]) holds no data: NaN for floating
// point, else BLANK when the source has one, else the stored value of the least physical value in
// the source (as cut_data fills areas beyond a picture, so that they show black without widening
// the range the stretch sees).  The FITS header is copied as it is; the caller records the
// resampling in it.  Throws PictureError for a size beyond the picture limits or when memory runs
// out.  Takes one thread; calls for different pictures may run at once.
std::unique_ptr<PictureData> resample_data(const PictureData& source, const PixelMap& map, QSize size);

// An 8-bit raster of `size` resampled from `source` through `map`, in the source's format where it
// is Grayscale8, RGB888, RGB32 or ARGB32 (others are resampled as RGB32 or ARGB32); places outside
// the source are black (transparent for ARGB32).  Throws PictureError as resample_data does.
QImage resample_raster(const QImage& source, const PixelMap& map, QSize size);

}  // namespace tovra
