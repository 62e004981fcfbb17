#pragma once
// The sky behind the stars: its level and its noise, measured robustly so that the stars among the
// measured pixels do not raise them.

#include <vector>

namespace tovra {

struct SkyLevel {
  double background = 0;
  double sigma = 0;  // the noise, as the standard deviation of a normal distribution
};

// The median of `values` and their median absolute deviation scaled to a standard deviation, NaNs
// left out; the order of `values` is changed.  The noise is at least `least_sigma`, so that a
// noiseless or quantised sky still has a threshold.  An empty or all-NaN `values` gives level 0.
SkyLevel robust_sky(std::vector<float>& values, double least_sigma);

}  // namespace tovra
