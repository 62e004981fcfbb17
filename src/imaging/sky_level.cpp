/*
 * Takes the median of the values, then the median of their distances from it, using the caller's
 * vector as work space.
 */
#include "imaging/sky_level.h"

#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

// Needs `count` above 0; an even count gives the upper middle value.
float median_of(std::vector<float>& values, size_t count) {
  auto middle = values.begin() + count / 2;
  std::nth_element(values.begin(), middle, values.begin() + count);
  return *middle;
}

}  // namespace

SkyLevel robust_sky(std::vector<float>& values, double least_sigma) {
  // NaNs would break the ordering that nth_element relies on.
  const auto end = std::remove_if(values.begin(), values.end(), [](float v) { return std::isnan(v); });
  const size_t count = size_t(end - values.begin());
  if (count == 0) return {0, least_sigma};
  const float median = median_of(values, count);
  for (size_t i = 0; i < count; ++i) values[i] = std::abs(values[i] - median);
  const double sigma = 1.4826 * median_of(values, count);
  // Noiseless floating point data still needs a threshold above its sky.
  return {median, std::max({sigma, least_sigma, 1e-6 * std::abs(median), 1e-30})};
}

}  // namespace tovra
