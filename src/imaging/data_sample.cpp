/*
 * Takes an even spread of pixels from linear data or an 8-bit raster, and reduces such a sample to
 * a quantile or a sky level. Both sources are walked by the same slanted grid, so their samples
 * are spread alike. Linear data passes through one visitor that drops pixels without data before a
 * value is stored. The sky level then needs two quantiles in order, the median first and the
 * spread around it second.
 */
#include "imaging/data_sample.h"

#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

// The sampled pixels: every `row_step`th row, and along it every `column_step`th column, starting
// one column further on each sampled row so that the sample does not fall into columns.
struct SampleGrid {
  int row_step, column_step;
  // The division rounds down and a side shorter than sample_side gets step 1: 4000 rows give a
  // step of 7 and 572 sampled rows.
  SampleGrid(int width, int height)
      : row_step(std::max(1, height / sample_side)), column_step(std::max(1, width / sample_side)) {}
  template <typename F>
  void visit(int width, int height, F&& f) const {
    // The start column cycles with the sampled row's number: at a column_step of 7, rows start at
    // 0, 1, up to 6, then at 0 again.
    for (int y = 0; y < height; y += row_step)
      for (int x = (y / row_step) % column_step; x < width; x += column_step) f(x, y);
  }
};

constexpr double red_weight = 0.299, green_weight = 0.587, blue_weight = 0.114;

// Calls `f(x, y, values)` for each sampled pixel of `data` whose shown channels all hold data,
// with their physical values.
template <typename F>
void visit_sample(const PictureData& data, F&& f) {
  with_samples(data, [&](auto access) {
    using Access = decltype(access);
    using T = typename Access::type;
    // Alpha is not read, but it still counts in the distance between pixels below.
    const int channels = data.channels == 4 ? 3 : data.channels;
    SampleGrid(data.width, data.height).visit(data.width, data.height, [&](int x, int y) {
      double values[3];
      const unsigned char* row = data.row(y);
      for (int c = 0; c < channels; ++c) {
        const T stored = Access::load(row, qint64(x) * data.channels + c);
        if constexpr (std::is_floating_point_v<T>) {
          // One channel without data drops the whole pixel, so `f` never gets a partly filled
          // array.
          if (!std::isfinite(stored)) return;
        } else {
          // The blank value is compared with the stored number, before scale and zero offset
          // apply.
          if (data.has_blank && qint64(stored) == data.blank) return;
        }
        values[c] = double(stored) * data.bscale + data.bzero;
      }
      f(values, channels);
    });
  });
}

double luminance(const double* values, int channels) {
  if (channels == 1) return values[0];
  return red_weight * values[0] + green_weight * values[1] + blue_weight * values[2];
}

}  // namespace

std::vector<double> sample_values(const PictureData& data) {
  std::vector<double> sample;
  visit_sample(data, [&](const double* values, int channels) {
    sample.insert(sample.end(), values, values + channels);
  });
  return sample;
}

std::vector<double> sample_luminance(const PictureData& data) {
  std::vector<double> sample;
  visit_sample(data,
               [&](const double* values, int channels) { sample.push_back(luminance(values, channels)); });
  return sample;
}

std::vector<double> sample_luminance(const QImage& raster) {
  std::vector<double> sample;
  const QImage rgb = raster.format() == QImage::Format_RGB32 || raster.format() == QImage::Format_ARGB32
                         ? raster
                         : raster.convertToFormat(QImage::Format_RGB32);
  SampleGrid(rgb.width(), rgb.height()).visit(rgb.width(), rgb.height(), [&](int x, int y) {
    const QRgb p = reinterpret_cast<const QRgb*>(rgb.constScanLine(y))[x];
    const double values[3] = {double(qRed(p)), double(qGreen(p)), double(qBlue(p))};
    sample.push_back(luminance(values, 3));
  });
  return sample;
}

double quantile(std::vector<double>& values, double q) {
  // The nearest index is taken and nothing is averaged: for four values and q = 0.5, 1.5 rounds to
  // index 2, the third smallest.
  const auto at = values.begin() + std::clamp<qint64>(std::llround(q * double(values.size() - 1)), 0,
                                                      qint64(values.size()) - 1);
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// Taken by value because the sample is reordered and then overwritten with deviations. For 1, 2,
// 3, 4, 100 the median is 3, the deviations 2, 1, 0, 1, 97 have median 1, and sigma is 1.4826: the
// one bright value has no pull.
SkyLevel sky_level(std::vector<double> sample) {
  if (sample.empty()) return {};
  SkyLevel level;
  level.median = quantile(sample, 0.5);
  for (double& v : sample) v = std::abs(v - level.median);
  level.sigma = 1.4826 * quantile(sample, 0.5);
  return level;
}

}  // namespace tovra
