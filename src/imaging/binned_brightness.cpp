#include "imaging/binned_brightness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "imaging/brightness.h"
#include "imaging/picture.h"

namespace tovra {

namespace {

constexpr float no_data = std::numeric_limits<float>::quiet_NaN();

template <typename Access>
using SumOf = std::conditional_t<(sizeof(typename Access::type) <= 2), std::int32_t, std::int64_t>;

// The sums of `cells` cells of a band of `count` rows, `bin` samples wide from sample `from`,
// made physical by `scale` and `zero`.  The usual bins are known when compiled, so that the few
// samples of a cell are added without a loop.
template <typename Access, int Bin>
void mean_cells(const unsigned char* const* rows, int count, int bin, int from, int cells, double scale,
                double zero, float* out) {
  if constexpr (Bin > 0) bin = Bin;
  for (int c = 0; c < cells; ++c) {
    const int start = from + c * bin;
    SumOf<Access> sum = 0;
    for (int r = 0; r < count; ++r)
      for (int k = 0; k < (Bin > 0 ? Bin : bin); ++k) sum += SumOf<Access>(Access::load(rows[r], start + k));
    out[c] = float(double(sum) * scale + zero);
  }
}

// Calls `f` with the bin as a constant for the usual bins, else with 0.
template <typename F>
void with_bin(int bin, F&& f) {
  switch (bin) {
    case 1:
      return f(std::integral_constant<int, 1>{});
    case 2:
      return f(std::integral_constant<int, 2>{});
    case 3:
      return f(std::integral_constant<int, 3>{});
    case 4:
      return f(std::integral_constant<int, 4>{});
    case 5:
      return f(std::integral_constant<int, 5>{});
    case 6:
      return f(std::integral_constant<int, 6>{});
    case 8:
      return f(std::integral_constant<int, 8>{});
    default:
      return f(std::integral_constant<int, 0>{});
  }
}

// Cells [first, last) of the band of rows from `top`, for grey integer data with a value in every
// sample: only each cell's mean is made physical.
template <typename Access>
void plain_cells(const PictureData& data, int bin, int top, int first, int last, float* out) {
  const int count = std::min(bin, data.height - top);
  const unsigned char* rows[64];
  for (int r = 0; r < count; ++r) rows[r] = data.row(top + r);
  const int full_end = std::clamp(data.width / bin, first, last);
  const double scale = data.bscale / (double(bin) * count);
  with_bin(bin, [&](auto constant) {
    mean_cells<Access, constant()>(rows, count, bin, first * bin, full_end - first, scale, data.bzero, out);
  });
  if (full_end < last) {
    // The last cell of the row, cut short by the picture's edge.
    const int narrow = data.width - full_end * bin;
    mean_cells<Access, 0>(rows, count, narrow, full_end * bin, 1, data.bscale / (double(narrow) * count),
                          data.bzero, out + (full_end - first));
  }
}

// Adds each run of `bin` values of `row` (NaN left out) to its cell's sum and count.
void add_row(const float* row, int width, int bin, std::vector<float>& sum, std::vector<float>& count) {
  for (size_t cell = 0; cell < sum.size(); ++cell) {
    const int first = int(cell) * bin, last = std::min(first + bin, width);
    float s = 0, n = 0;
    for (int x = first; x < last; ++x) {
      const float v = row[x];
      const bool valid = v == v;
      s += valid ? v : 0;
      n += valid;
    }
    sum[cell] += s;
    count[cell] += n;
  }
}

}  // namespace

BinnedReader::BinnedReader(const Picture& picture, int bin)
    : picture_(rows_at_hand(picture)), bin_(std::clamp(bin, 1, 64)) {
  const QSize size = brightness_size(picture);
  cells_ = QSize((size.width() + bin_ - 1) / bin_, (size.height() + bin_ - 1) / bin_);
  const PictureData* data = picture.data();
  plain_ = data && data->channels == 1 && !data->has_blank && data->type != SampleType::f32 &&
           data->type != SampleType::f64;
  row_.resize(size.width());
}

void BinnedReader::read_row(int y, float* out) {
  const PictureData* data = picture_.data();
  if (plain_) {
    with_samples(*data, [&](auto access) {
      plain_cells<decltype(access)>(*data, bin_, y * bin_, 0, cells_.width(), out);
    });
    return;
  }
  // Any other picture: each row's brightness is read, and pixels with no data are left out.
  const QSize size = brightness_size(picture_);
  sum_.assign(cells_.width(), 0.0f);
  count_.assign(cells_.width(), 0.0f);
  for (int row = y * bin_; row < std::min((y + 1) * bin_, size.height()); ++row) {
    read_brightness(picture_, row, 0, size.width(), row_.data());
    add_row(row_.data(), size.width(), bin_, sum_, count_);
  }
  for (int x = 0; x < cells_.width(); ++x) out[x] = count_[x] > 0 ? sum_[x] / count_[x] : no_data;
}

float BinnedReader::cell(int x, int y) {
  const PictureData* data = picture_.data();
  float value = no_data;
  if (plain_) {
    with_samples(
        *data, [&](auto access) { plain_cells<decltype(access)>(*data, bin_, y * bin_, x, x + 1, &value); });
    return value;
  }
  const QSize size = brightness_size(picture_);
  const int from = x * bin_, count = std::min(from + bin_, size.width()) - from;
  std::vector<float> sum(1, 0.0f), n(1, 0.0f);
  for (int row = y * bin_; row < std::min((y + 1) * bin_, size.height()); ++row) {
    read_brightness(picture_, row, from, count, row_.data());
    add_row(row_.data(), count, bin_, sum, n);
  }
  return n[0] > 0 ? sum[0] / n[0] : no_data;
}

SkyMesh::SkyMesh(BinnedReader& cells, double least_sigma, int tile)
    : tile_(tile),
      columns_((cells.size().width() + tile - 1) / tile),
      rows_((cells.size().height() + tile - 1) / tile) {
  // About 256 cells of each tile are enough for a median; successive sampled rows start at
  // different columns, so that the sample does not fall into columns.
  const int stride = std::max(1, tile / 16);
  const QSize size = cells.size();
  std::vector<float> sample;
  for (int ty = 0; ty < rows_; ++ty)
    for (int tx = 0; tx < columns_; ++tx) {
      sample.clear();
      for (int y = ty * tile; y < std::min((ty + 1) * tile, size.height()); y += stride)
        for (int x = tx * tile + (y / stride) % stride; x < std::min((tx + 1) * tile, size.width());
             x += stride)
          sample.push_back(cells.cell(x, y));
      levels_.push_back(robust_sky(sample, least_sigma));
    }
}

std::vector<float> SkyMesh::tile_floors(double sigmas) const {
  std::vector<float> floors(levels_.size());
  for (int ty = 0; ty < rows_; ++ty)
    for (int tx = 0; tx < columns_; ++tx) {
      double least = std::numeric_limits<double>::max();
      for (int j = std::max(0, ty - 1); j <= std::min(rows_ - 1, ty + 1); ++j)
        for (int i = std::max(0, tx - 1); i <= std::min(columns_ - 1, tx + 1); ++i) {
          const SkyLevel& s = levels_[size_t(j) * columns_ + i];
          least = std::min(least, s.background + sigmas * s.sigma);
        }
      floors[size_t(ty) * columns_ + tx] = float(least);
    }
  return floors;
}

SkyLevel SkyMesh::at(int x, int y) const {
  const auto place = [&](int cell, int tiles, int& low, int& high, double& t) {
    const double f = std::clamp((cell + 0.5) / tile_ - 0.5, 0.0, double(tiles - 1));
    low = int(f);
    high = std::min(low + 1, tiles - 1);
    t = f - low;
  };
  int x0, x1, y0, y1;
  double tx, ty;
  place(x, columns_, x0, x1, tx);
  place(y, rows_, y0, y1, ty);
  const auto level = [&](int i, int j) { return levels_[size_t(j) * columns_ + i]; };
  const auto blend = [&](auto field) {
    const double top = (1 - tx) * field(level(x0, y0)) + tx * field(level(x1, y0));
    const double bottom = (1 - tx) * field(level(x0, y1)) + tx * field(level(x1, y1));
    return (1 - ty) * top + ty * bottom;
  };
  return {blend([](SkyLevel s) { return s.background; }), blend([](SkyLevel s) { return s.sigma; })};
}

}  // namespace tovra
