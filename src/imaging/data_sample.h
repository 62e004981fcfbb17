#pragma once
// Samples of a picture's values and what is read from them.  Histograms, sky levels and the
// difference view need the distribution of a picture's values, not every value: an even spread
// of about a quarter of a million pixels gives it in a few milliseconds for any picture size.

#include <QImage>
#include <vector>

#include "imaging/picture_data.h"

namespace tovra {

// How many pixels a sample takes at most (512 x 512, spread over the whole picture).
constexpr int sample_side = 512;

// The physical values of an even spread of pixels of `data`, every shown channel (red, green and
// blue, not alpha) of each; pixels with no data (blank, NaN) are left out.
std::vector<double> sample_values(const PictureData& data);

// The luminance (0.299 red + 0.587 green + 0.114 blue; the value itself for grey data) of an even
// spread of pixels of `data` with data in every shown channel, in physical units.
std::vector<double> sample_luminance(const PictureData& data);

// The luminance, 0 to 255, of an even spread of pixels of `raster` (8-bit pictures).
std::vector<double> sample_luminance(const QImage& raster);

// The value below which the fraction `q` (0 to 1) of `values` lies; reorders `values`.  `values`
// must not be empty.
double quantile(std::vector<double>& values, double q);

// The level and spread of a picture's background, from a sample: the median, and the median
// absolute deviation scaled to the standard deviation of normal noise (1.4826 MAD).
struct SkyLevel {
  double median = 0;
  double sigma = 0;
};
// The sky level of `sample`; zero level and spread for an empty sample.
SkyLevel sky_level(std::vector<double> sample);

}  // namespace tovra
