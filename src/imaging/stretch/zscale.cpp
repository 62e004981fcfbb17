#include "imaging/stretch/zscale.h"

#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

constexpr int most_iterations = 5;
constexpr double rejection = 2.5;   // values further than this many standard deviations are rejected
constexpr double least_kept = 0.5;  // of the sample, or the fit is given up
constexpr int least_pixels = 5;

struct Line {
  double intercept = 0;
  double slope = 0;
};

// The least-squares line through the kept values against their rank.
Line fit(const std::vector<double>& sorted, const std::vector<char>& rejected) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (rejected[i]) continue;
    const double x = double(i);
    n += 1, sx += x, sy += sorted[i], sxx += x * x, sxy += x * sorted[i];
  }
  const double d = n * sxx - sx * sx;
  if (n == 0) return {};
  if (d == 0) return {sy / n, 0};
  const double slope = (n * sxy - sx * sy) / d;
  return {(sy - slope * sx) / n, slope};
}

}  // namespace

ZscaleRange zscale(const std::vector<double>& values, double contrast, int most_samples) {
  if (values.empty()) return {};
  const size_t taken = std::min(values.size(), size_t(std::max(most_samples, 1)));
  std::vector<double> sorted(taken);
  for (size_t i = 0; i < taken; ++i) sorted[i] = values[i * values.size() / taken];
  std::sort(sorted.begin(), sorted.end());
  const int count = int(sorted.size());
  const double least = sorted.front(), greatest = sorted.back();
  const int centre = (count - 1) / 2;
  const double median =
      count % 2 == 1 ? sorted[size_t(centre)] : (sorted[size_t(centre)] + sorted[size_t(centre) + 1]) / 2;

  const int least_good = std::max(least_pixels, int(count * least_kept));
  // A rejected value takes its neighbours in rank with it: one in a hundred of the sample.
  const int grow = std::max(1, int(count * 0.01)) / 2;
  std::vector<char> rejected(size_t(count), 0);
  int good = count, last_good = count + 1;
  Line line;
  for (int iteration = 0; iteration < most_iterations; ++iteration) {
    if (good >= last_good || good < least_good) break;
    line = fit(sorted, rejected);
    double sum = 0, sum_squares = 0;
    for (int i = 0; i < count; ++i) {
      if (rejected[size_t(i)]) continue;
      const double residual = sorted[size_t(i)] - (line.intercept + line.slope * i);
      sum += residual, sum_squares += residual * residual;
    }
    const double mean = sum / good;
    // Rounding leaves residuals of a few units in the last place on an exact line: those are no
    // reason to reject anything.
    const double rounding = 1e-12 * (std::abs(least) + std::abs(greatest));
    const double threshold =
        std::max(rejection * std::sqrt(std::max(sum_squares / good - mean * mean, 0.0)), rounding);
    std::vector<char> now = rejected;
    for (int i = 0; i < count; ++i) {
      const double residual = sorted[size_t(i)] - (line.intercept + line.slope * i);
      if (std::abs(residual) <= threshold) continue;
      for (int j = std::max(0, i - grow); j <= std::min(count - 1, i + grow); ++j) now[size_t(j)] = 1;
    }
    rejected = std::move(now);
    last_good = good;
    good = int(std::count(rejected.begin(), rejected.end(), 0));
  }
  if (good < least_good || count < least_pixels) return {least, greatest};
  const double slope = contrast > 0 ? line.slope / contrast : line.slope;
  return {std::max(least, median - (centre - 1) * slope),
          std::min(greatest, median + (count - centre) * slope)};
}

}  // namespace tovra
