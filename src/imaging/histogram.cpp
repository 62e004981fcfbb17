#include "imaging/histogram.h"

#include <algorithm>
#include <cmath>

#include "imaging/data_sample.h"

namespace tovra {

int Histogram::bin_of(double value) const {
  if (!(value >= low && value <= high) || counts.empty()) return -1;
  return std::min(int((value - low) / bin_width()), int(counts.size()) - 1);
}

Histogram histogram_of(const std::vector<double>& values, double low, double high, int bins) {
  Histogram histogram;
  histogram.low = low;
  histogram.high = high;
  histogram.counts.assign(size_t(std::max(1, bins)), 0);
  for (double v : values)
    if (const int bin = histogram.bin_of(v); bin >= 0) ++histogram.counts[size_t(bin)];
  return histogram;
}

ValueRange histogram_range(std::vector<double> sample) {
  ValueRange range;
  range.low = quantile(sample, 0.001);
  range.high = quantile(sample, 0.999);
  const double median = quantile(sample, 0.5);
  range.high = std::max(range.high, median + 3 * (median - range.low));
  if (!(range.high > range.low)) range.high = range.low + 1;  // a flat picture: one value
  return range;
}

Histogram data_histogram(const PictureData& data, int bins) {
  const std::vector<double> sample = sample_values(data);
  if (sample.empty()) return histogram_of(sample, 0, 1, bins);
  ValueRange range = histogram_range(sample);
  const bool integers = data.type != SampleType::f32 && data.type != SampleType::f64;
  const double step = std::abs(data.bscale);
  if (integers && step > 0 && (range.high - range.low) / bins < step) {
    // Integer data over a narrow range (a quiet sky of a few dozen values): bins of whole stored
    // steps, each value in the middle of its bin, so that no bin is left empty between values.
    range.low -= step / 2;
    bins = std::max(1, int(std::ceil((range.high - range.low) / step)));
    range.high = range.low + bins * step;
  }
  return histogram_of(sample, range.low, range.high, bins);
}

}  // namespace tovra
