#pragma once
// The zscale range of a picture's values, as IRAF's display task finds it: an even sample of the
// values is sorted, a straight line is fitted to the sorted values against their rank with
// iterative rejection of the values far from it (stars, hot pixels), and the range is the line's
// slope divided by the contrast around the median, within the least and greatest value sampled.
// It shows the sky near mid grey and a spread of a few noise levels across the whole grey range.

#include <vector>

namespace tovra {

struct ZscaleRange {
  double z1 = 0;
  double z2 = 0;
};

// The range of `values` (NaN left out by the caller), from at most `most_samples` of them spread
// evenly through `values`.  Fewer than five values, or a fit that rejects more than half of the
// sample, give the least and greatest value; no values give 0 to 0.
ZscaleRange zscale(const std::vector<double>& values, double contrast = 0.25, int most_samples = 1000);

}  // namespace tovra
