#include "imaging/histogram.h"

#include <algorithm>
#include <cmath>

#include "imaging/data_sample.h"

namespace tovra {

int Histogram::bin_of(double value) const {
  if (!(value >= low && value <= high) || counts.empty()) return -1;
  // Measured in extended precision, so that a range wider than the largest double still places
  // its values; only a finite place becomes a bin number: an infinite end of the range makes it
  // NaN or infinite, which no integer holds.
  const long double n = static_cast<long double>(counts.size());
  const long double place =
      (static_cast<long double>(value) - low) / (static_cast<long double>(high) - low) * n;
  if (!std::isfinite(place)) return -1;
  return int(std::clamp(place, 0.0L, n - 1));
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
  if (!std::isfinite(range.high)) range.high = *std::max_element(sample.begin(), sample.end());
  if (!(range.high > range.low)) range.high = range.low + 1;  // a flat picture: one value
  return range;
}

Histogram data_histogram(const PictureData& data, int bins) {
  // Physical values that BSCALE and BZERO carry beyond the range of a double are left out: they
  // have no place on the histogram's axis.
  std::vector<double> sample = sample_values(data);
  std::erase_if(sample, [](double v) { return !std::isfinite(v); });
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
