#pragma once
// The histogram that the Stretch window draws under its markers: how many pixels of a picture
// hold each value, in equal bins of physical value over the range where the picture's pixels
// mostly lie, counted from a sample so that it is quick for any picture size.

#include <QImage>
#include <vector>

#include "imaging/picture_data.h"

namespace tovra {

struct Histogram {
  // The physical values covered: bin i counts the values in [low + i w, low + (i + 1) w), w the bin
  // width; the last bin includes `high`.
  double low = 0;
  double high = 1;
  std::vector<qint64> counts;

  double bin_width() const { return (high - low) / double(counts.size()); }
  // The bin of `value`, or -1 outside [low, high].
  int bin_of(double value) const;
};

// The histogram of `values` in `bins` equal bins over [low, high] (high > low); values outside are
// left out.
Histogram histogram_of(const std::vector<double>& values, double low, double high, int bins);

// The range a histogram of `sample` spans: from its 0.1 % to its 99.9 % quantile, so that a few hot,
// dead or saturated pixels do not squeeze the sky into one bin, widened on the right when needed
// so that the sky's peak (the median) lies in the left quarter and the faint stars beside it show.
// `sample` must not be empty.
struct ValueRange {
  double low = 0;
  double high = 1;
};
ValueRange histogram_range(std::vector<double> sample);

// The histogram of the shown channels of `data` over its histogram range.
Histogram data_histogram(const PictureData& data, int bins = 256);

}  // namespace tovra
