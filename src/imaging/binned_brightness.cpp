#include "imaging/binned_brightness.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imaging/brightness.h"
#include "platform/picture.h"

namespace tovra {

namespace {

// Adds each run of `bin` values of `row` (NaN left out) to its cell's sum and count.
void add_row(const std::vector<float>& row, int bin, std::vector<float>& sum, std::vector<float>& count) {
  const int width = int(row.size());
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

// Any picture: each row's brightness is read, and samples with no data are left out of the mean.
void bin_any(const Picture& picture, BinnedBrightness& cells) {
  const int bin = cells.bin;
  const QSize size = brightness_size(picture);
  std::vector<float> row(size.width()), sum(cells.width), count(cells.width);
  for (int cy = 0; cy < cells.height; ++cy) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    std::fill(count.begin(), count.end(), 0.0f);
    for (int y = cy * bin; y < std::min((cy + 1) * bin, size.height()); ++y) {
      read_brightness(picture, y, 0, size.width(), row.data());
      add_row(row, bin, sum, count);
    }
    float* out = cells.values.data() + size_t(cy) * cells.width;
    for (int cx = 0; cx < cells.width; ++cx)
      out[cx] = count[cx] > 0 ? sum[cx] / count[cx] : std::numeric_limits<float>::quiet_NaN();
  }
}

// Grey data whose every sample holds a value, as a camera gives it: the stored samples of a band
// of rows are summed by column, then by cell, and only each cell's mean is made physical.
template <typename Access>
void bin_grey(const PictureData& data, BinnedBrightness& cells) {
  const int bin = cells.bin;
  std::vector<float> columns(data.width);
  for (int cy = 0; cy < cells.height; ++cy) {
    std::fill(columns.begin(), columns.end(), 0.0f);
    const int first_row = cy * bin, rows = std::min(bin, data.height - first_row);
    for (int y = first_row; y < first_row + rows; ++y) {
      const unsigned char* row = data.row(y);
      for (int x = 0; x < data.width; ++x) columns[x] += float(Access::load(row, x));
    }
    float* out = cells.values.data() + size_t(cy) * cells.width;
    for (int cx = 0; cx < cells.width; ++cx) {
      const int first = cx * bin, last = std::min(first + bin, data.width);
      float sum = 0;
      for (int x = first; x < last; ++x) sum += columns[x];
      out[cx] = float(sum / double((last - first) * rows) * data.bscale + data.bzero);
    }
  }
}

bool is_plain_grey(const PictureData* data) {
  return data && data->channels == 1 && !data->has_blank && data->type != SampleType::f32 &&
         data->type != SampleType::f64;
}

}  // namespace

BinnedBrightness bin_brightness(const Picture& picture, int bin) {
  const QSize size = brightness_size(picture);
  BinnedBrightness cells;
  cells.bin = bin;
  cells.width = (size.width() + bin - 1) / bin;
  cells.height = (size.height() + bin - 1) / bin;
  cells.values.resize(size_t(cells.width) * cells.height);
  if (const PictureData* data = picture.data(); is_plain_grey(data))
    with_samples(*data, [&](auto access) { bin_grey<decltype(access)>(*data, cells); });
  else
    bin_any(picture, cells);
  return cells;
}

SkyMesh::SkyMesh(const BinnedBrightness& cells, double least_sigma, int tile)
    : tile_(tile), columns_((cells.width + tile - 1) / tile), rows_((cells.height + tile - 1) / tile) {
  // About 256 cells of each tile are enough for a median.
  const int stride = std::max(1, tile / 16);
  std::vector<float> sample;
  for (int ty = 0; ty < rows_; ++ty)
    for (int tx = 0; tx < columns_; ++tx) {
      sample.clear();
      for (int y = ty * tile; y < std::min((ty + 1) * tile, cells.height); y += stride)
        for (int x = tx * tile + (y / stride) % stride; x < std::min((tx + 1) * tile, cells.width);
             x += stride)
          sample.push_back(cells.at(x, y));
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
