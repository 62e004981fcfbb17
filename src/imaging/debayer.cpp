#include "imaging/debayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <vector>

#include "imaging/picture_limits.h"

namespace tovra {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Reads physical values of mosaic data; NaN for a pixel without data or outside the picture.
template <typename Access>
struct Sites {
  using T = typename Access::type;
  const PictureData& data;
  const ColourMosaic& mosaic;

  double at(int x, int y) const {
    if (x < 0 || y < 0 || x >= data.width || y >= data.height) return nan;
    const T v = Access::load(data.row(y), x);
    if constexpr (std::is_floating_point_v<T>) {
      if (!std::isfinite(v)) return nan;
    } else {
      if (data.has_blank && qint64(v) == data.blank) return nan;
    }
    return double(v) * data.bscale + data.bzero;
  }

  // The mean of the sites of colour `c` in the 3 x 3 block around (x, y), or the pixel itself when
  // it is one: bilinear interpolation for every Bayer pattern.
  double interpolated(int x, int y, int c) const {
    if (mosaic.colour_at(x, y) == c) return at(x, y);
    double sum = 0;
    int count = 0;
    for (int v = y - 1; v <= y + 1; ++v)
      for (int u = x - 1; u <= x + 1; ++u) {
        if (mosaic.colour_at(u, v) != c) continue;
        const double value = at(u, v);
        if (std::isnan(value)) continue;
        sum += value;
        ++count;
      }
    return count ? sum / count : nan;
  }
};

struct Span {
  int first = 0;
  int last = 0;
};

// The data pixels along one axis that each display pixel covers (the one under its centre where
// the display is larger), clipped to the picture.
std::vector<Span> spans(double start, double length, int count, int data_length) {
  std::vector<Span> result(static_cast<size_t>(count));
  const double step = length / count;
  const auto clip = [&](double v) { return int(std::clamp(std::floor(v), 0.0, double(data_length))); };
  for (int i = 0; i < count; ++i) {
    if (step >= 1) {
      result[size_t(i)] = {clip(start + i * step), clip(start + (i + 1) * step)};
    } else {
      const double centre = std::floor(start + (i + 0.5) * step);
      result[size_t(i)] = {clip(centre), clip(centre + 1)};
    }
  }
  return result;
}

template <typename Access>
class MosaicReducer {
 public:
  MosaicReducer(const PictureData& data, const QRectF& area, QSize size, DisplayData& out)
      : sites_{data, *data.mosaic},
        out_(out),
        columns_(spans(area.left(), area.width(), size.width(), data.width)),
        rows_(spans(area.top(), area.height(), size.height(), data.height)) {
    wide_columns_ =
        std::all_of(columns_.begin(), columns_.end(), [](const Span& s) { return s.last - s.first >= 2; });
    narrow_columns_ =
        std::all_of(columns_.begin(), columns_.end(), [](const Span& s) { return s.last - s.first <= 1; });
    first_ = columns_.front().first;
    column_of_.resize(size_t(std::max(0, columns_.back().last - first_)));
    for (int i = 0; i < int(columns_.size()); ++i)
      for (int x = columns_[size_t(i)].first; x < columns_[size_t(i)].last; ++x)
        column_of_[size_t(x - first_)] = i;
    sums_.resize(size_t(out.width) * 3);
    counts_.resize(sums_.size());
  }

  void run() {
    for (int j = 0; j < out_.height; ++j) {
      const Span rows = rows_[size_t(j)];
      float* out = out_.values.data() + size_t(j) * out_.width * 3;
      if (wide_columns_ && rows.last - rows.first >= 2)
        reduce_row(rows, out);
      else
        interpolate_row(rows, out);
    }
  }

 private:
  // Each colour's mean over its own sites under each display pixel.
  void reduce_row(const Span& rows, float* out) {
    std::fill(sums_.begin(), sums_.end(), 0.0);
    std::fill(counts_.begin(), counts_.end(), 0);
    const int count = int(column_of_.size());
    for (int y = rows.first; y < rows.last; ++y) {
      for (int i = 0; i < count; ++i) {
        const int x = first_ + i;
        const double v = sites_.at(x, y);
        if (std::isnan(v)) continue;
        const size_t k = size_t(column_of_[size_t(i)]) * 3 + size_t(sites_.mosaic.colour_at(x, y));
        sums_[k] += v;
        ++counts_[k];
      }
    }
    for (int i = 0; i < out_.width; ++i)
      for (int c = 0; c < 3; ++c) {
        const size_t k = size_t(i) * 3 + size_t(c);
        const double mean =
            counts_[k] ? sums_[k] / counts_[k] : interpolated_mean(columns_[size_t(i)], rows, c);
        out[k] = float(mean * sites_.mosaic.gains[size_t(c)]);
      }
  }

  // The mean of the interpolated colours over each display pixel's data pixels.
  void interpolate_row(const Span& rows, float* out) {
    if (rows.last - rows.first == 1 && !wide_columns_ && narrow_columns_) {
      // One data pixel under each display pixel (full size or larger): no means to take.
      const float* rgb = debayered_row(rows.first);
      const auto& gains = sites_.mosaic.gains;
      for (int i = 0; i < out_.width; ++i) {
        const Span span = columns_[size_t(i)];
        if (span.last == span.first) {
          for (int c = 0; c < 3; ++c) out[size_t(i) * 3 + size_t(c)] = float(nan);
          continue;
        }
        const float* v = rgb + size_t(span.first - first_) * 3;
        for (int c = 0; c < 3; ++c) out[size_t(i) * 3 + size_t(c)] = v[c] * gains[size_t(c)];
      }
      return;
    }
    std::fill(sums_.begin(), sums_.end(), 0.0);
    std::fill(counts_.begin(), counts_.end(), 0);
    for (int y = rows.first; y < rows.last; ++y) {
      const float* rgb = debayered_row(y);
      for (int i = 0; i < out_.width; ++i) {
        const Span span = columns_[size_t(i)];
        for (int x = span.first; x < span.last; ++x)
          for (int c = 0; c < 3; ++c) {
            const float v = rgb[size_t(x - first_) * 3 + size_t(c)];
            if (std::isnan(v)) continue;
            sums_[size_t(i) * 3 + size_t(c)] += v;
            ++counts_[size_t(i) * 3 + size_t(c)];
          }
      }
    }
    for (size_t k = 0; k < sums_.size(); ++k)
      out[k] = counts_[k] ? float(sums_[k] / counts_[k] * sites_.mosaic.gains[k % 3]) : float(nan);
  }

  // Data row `y` (from first_ to the last column shown) interpolated bilinearly, three colours a
  // pixel; kept for the next display row, which often shows the same data row when enlarged.
  const float* debayered_row(int y) {
    const int count = int(column_of_.size());
    if (y == debayered_y_) return debayered_.data();
    debayered_y_ = y;
    debayered_.assign(size_t(count) * 3, float(nan));
    // Three data rows of physical values around the row, a pixel of no data beyond each end.
    for (int k = 0; k < 3; ++k) {
      std::vector<float>& line = lines_[size_t(k)];
      line.assign(size_t(count) + 2, float(nan));
      for (int i = -1; i <= count; ++i) line[size_t(i + 1)] = float(sites_.at(first_ + i, y + k - 1));
    }
    // The mean of the values that hold data; NaN when none does.
    const auto mean = [](std::initializer_list<float> values) {
      float sum = 0;
      int n = 0;
      for (const float v : values)
        if (!std::isnan(v)) sum += v, ++n;
      return n ? sum / float(n) : float(nan);
    };
    const float* up = lines_[0].data() + 1;
    const float* at = lines_[1].data() + 1;
    const float* down = lines_[2].data() + 1;
    for (int i = 0; i < count; ++i) {
      const int x = first_ + i;
      float* rgb = debayered_.data() + size_t(i) * 3;
      const int own = sites_.mosaic.colour_at(x, y);
      rgb[own] = at[i];
      // Bilinear interpolation from the nearest sites of each other colour: beside a red or blue
      // site, green on its four sides and the other colour on its corners; beside a green site,
      // one colour left and right, the other above and below.
      if (own != 1) {
        rgb[1] = mean({at[i - 1], at[i + 1], up[i], down[i]});
        rgb[2 - own] = mean({up[i - 1], up[i + 1], down[i - 1], down[i + 1]});
      } else {
        rgb[sites_.mosaic.colour_at(x + 1, y)] = mean({at[i - 1], at[i + 1]});
        rgb[sites_.mosaic.colour_at(x, y + 1)] = mean({up[i], down[i]});
      }
    }
    return debayered_.data();
  }

  double interpolated_mean(const Span& columns, const Span& rows, int c) const {
    double sum = 0;
    int count = 0;
    for (int y = rows.first; y < rows.last; ++y)
      for (int x = columns.first; x < columns.last; ++x) {
        const double v = sites_.interpolated(x, y, c);
        if (std::isnan(v)) continue;
        sum += v;
        ++count;
      }
    return count ? sum / count : nan;
  }

  Sites<Access> sites_;
  DisplayData& out_;
  std::vector<Span> columns_, rows_;
  bool wide_columns_ = false;
  bool narrow_columns_ = false;  // no display pixel covers more than one data column
  int first_ = 0;
  std::vector<int> column_of_;  // the display column of each data column from first_
  std::vector<double> sums_;
  std::vector<int> counts_;
  int debayered_y_ = -1;
  std::vector<float> debayered_;
  std::array<std::vector<float>, 3> lines_;
};

}  // namespace

DisplayData mosaic_display_data(const PictureData& data, const QRectF& area, QSize size) {
  DisplayData out;
  out.width = size.width();
  out.height = size.height();
  out.channels = 3;
  check_picture_size(out.width, out.height);
  out.values.resize(size_t(out.width) * out.height * 3);
  with_samples(data, [&](auto access) { MosaicReducer<decltype(access)>(data, area, size, out).run(); });
  return out;
}

double debayered_value(const PictureData& data, int x, int y, int c) {
  return with_samples(data, [&](auto access) {
    return Sites<decltype(access)>{data, *data.mosaic}.interpolated(x, y, c);
  });
}

void mosaic_brightness_row(const PictureData& data, int y, int x, int count, float* out) {
  with_samples(data, [&](auto access) {
    const Sites<decltype(access)> sites{data, *data.mosaic};
    for (int i = 0; i < count; ++i) {
      double sum = 0, weight = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const double v = sites.at(x + i + dx, y + dy);
          if (std::isnan(v)) continue;
          const double w = (dx == 0 ? 2 : 1) * (dy == 0 ? 2 : 1);
          sum += w * v;
          weight += w;
        }
      out[i] = weight > 0 ? float(sum / weight) : std::numeric_limits<float>::quiet_NaN();
    }
  });
}

}  // namespace tovra
