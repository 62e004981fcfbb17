#include "imaging/stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

#include "imaging/area_scaling.h"
#include "imaging/picture_limits.h"
#include "imaging/raster_memory.h"

namespace tovra {

double midtone_transfer(double midtone, double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  return (midtone - 1) * x / ((2 * midtone - 1) * x - midtone);
}

double Stretch::normalised(double stored) const {
  const long double range = static_cast<long double>(high) - low;
  if (range == 0) return 0;
  return double((static_cast<long double>(stored) - low) / range);
}

double Stretch::brightness(double x) const {
  if (!(x > shadows)) return 0;
  return midtone_transfer(midtone, (x - shadows) / (1 - shadows));
}

Stretch Stretch::from_points(double black, double midtone, double white) {
  Stretch stretch;
  stretch.low = black;
  // The smallest step above `black` that still leaves room for a midtone between the two.
  const double least_span = std::max(std::abs(black) * 1e-6, 1e-6);
  stretch.high = std::max(white, black + least_span);
  const double fraction = (midtone - black) / (stretch.high - black);
  stretch.midtone = std::isnan(fraction) ? 0.5 : std::clamp(fraction, 1e-6, 1 - 1e-6);
  return stretch;
}

Stretch physical_stretch(const PictureData& data, const Stretch& stored) {
  // BSCALE and BZERO map stored values to physical ones in a straight line, which keeps every
  // fraction of the way from low to high: only the ends move.  The ends are carried as they are,
  // not through from_points, whose least span would widen the tiny span of a difference of
  // noiseless pictures and show it black.
  const auto physical = [&](double v) { return data.bzero + data.bscale * v; };
  Stretch stretch = stored;
  stretch.low = physical(stored.low);
  stretch.high = physical(stored.high);
  return stretch;
}

Stretch stored_stretch(const PictureData& data, const Stretch& physical) {
  const Stretch points =
      Stretch::from_points(physical.black_point(), physical.midtone_point(), physical.white_point());
  const auto stored = [&](double v) { return data.bscale == 0 ? 0.0 : (v - data.bzero) / data.bscale; };
  // The black point becomes the low end and the midtone keeps its fraction of the way: for a
  // negative BSCALE low lies above high in stored values, which the stretch allows.
  Stretch stretch;
  stretch.low = stored(points.low);
  stretch.high = stored(points.high);
  stretch.midtone = points.midtone;
  return stretch;
}

namespace {

// The colour channels of `data`: alpha is neither measured nor shown.
int shown_channels(const PictureData& data) {
  return data.channels == 4 ? 3 : data.channels;
}

template <typename T>
bool is_sample(const PictureData& data, T stored) {
  if constexpr (std::is_floating_point_v<T>) {
    return std::isfinite(stored);
  } else {
    return !(data.has_blank && qint64(stored) == data.blank);
  }
}

// What the stretch is computed from: the least and greatest stored values over every shown
// channel of every pixel with data, and the stored values of an even spread of about 2^18 pixels
// with data.  One pass over the rows, so that the sample is taken from rows already in the cache.
template <typename T>
struct Measures {
  bool any = false;
  T lo{}, hi{};
  std::vector<double> sample;
};

template <typename Access, typename T = typename Access::type>
void row_range(const PictureData& data, const unsigned char* row, Measures<T>& m) {
  const int channels = shown_channels(data);
  const qint64 row_samples = qint64(data.width) * data.channels;
  if (std::is_integral_v<T> && !data.has_blank && data.channels == 1) {
    // The common case of a camera frame, kept simple enough to be vectorised.
    T lo = std::numeric_limits<T>::max(), hi = std::numeric_limits<T>::lowest();
    for (qint64 i = 0; i < row_samples; ++i) {
      const T v = Access::load(row, i);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    if (!m.any) m.lo = lo, m.hi = hi, m.any = true;
    m.lo = std::min(m.lo, lo);
    m.hi = std::max(m.hi, hi);
    return;
  }
  for (qint64 i = 0; i < row_samples; i += data.channels) {
    for (int c = 0; c < channels; ++c) {
      const T v = Access::load(row, i + c);
      if (!is_sample(data, v)) continue;
      if (!m.any) m.lo = m.hi = v, m.any = true;
      m.lo = std::min(m.lo, v);
      m.hi = std::max(m.hi, v);
    }
  }
}

template <typename Access, typename T = typename Access::type>
Measures<T> measure(const PictureData& data) {
  Measures<T> m;
  const int row_step = std::max(1, data.height / 512), column_step = std::max(1, data.width / 512);
  const int channels = shown_channels(data);
  m.sample.reserve(size_t(data.height / row_step + 1) * (data.width / column_step + 1) * channels);
  for (int y = 0; y < data.height; ++y) {
    const unsigned char* row = data.row(y);
    row_range<Access>(data, row, m);
    if (y % row_step != 0) continue;
    // Successive sampled rows start at different columns, so that the sample does not fall into
    // columns.
    for (qint64 x = (y / row_step) % column_step; x < data.width; x += column_step)
      for (int c = 0; c < channels; ++c)
        if (const T v = Access::load(row, x * data.channels + c); is_sample(data, v))
          m.sample.push_back(double(v));
  }
  return m;
}

double median_of(std::vector<double>& values) {
  auto middle = values.begin() + values.size() / 2;
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

Stretch auto_stretch(const PictureData& data) {
  return with_samples(data, [&](auto access) {
    using Access = decltype(access);
    using T = typename Access::type;
    Stretch stretch;
    Measures<T> m = measure<Access>(data);
    if (!m.any || m.sample.empty()) return stretch;
    std::vector<double>& sample = m.sample;
    const bool inverted = data.bscale < 0;
    stretch.low = double(inverted ? m.hi : m.lo);
    stretch.high = double(inverted ? m.lo : m.hi);
    const long double range = std::abs(static_cast<long double>(stretch.high) - stretch.low);

    const double median_stored = median_of(sample);
    for (double& v : sample) v = std::abs(v - median_stored);
    const double mad = range == 0 ? 0.0 : double(median_of(sample) * 1.4826L / range);
    const double median = stretch.normalised(median_stored);

    stretch.shadows = std::clamp(median + stretch_shadow_clip * mad, 0.0, 1.0 - 1e-6);
    const double background = (median - stretch.shadows) / (1 - stretch.shadows);
    // The midtone that shows the background at stretch_background; kept off 0 so that a picture
    // whose background is all one value still shows its stars.
    stretch.midtone = std::clamp(midtone_transfer(stretch_background, background), 1e-9, 1.0);
    return stretch;
  });
}

namespace {

// Writes the shown 8-bit samples of one row of data: one byte a pixel for grey data, red, green
// and blue for colour data.
using RowRenderer = std::function<void(int y, uchar* out)>;

// For samples of one or two bytes: a table from the sample's bytes, read as a native unsigned
// number whatever the stored byte order, to its shown grey.
template <typename Access>
std::vector<uchar> pattern_table(const PictureData& data, const Stretch& stretch) {
  using T = typename Access::type;
  constexpr qint64 count = qint64(1) << (8 * sizeof(T));
  std::vector<uchar> table(count);
  for (qint64 pattern = 0; pattern < count; ++pattern) {
    unsigned char bytes[sizeof(T)];
    const auto native = static_cast<std::make_unsigned_t<T>>(pattern);
    std::memcpy(bytes, &native, sizeof(T));
    const T stored = Access::load(bytes, 0);
    if (!is_sample(data, stored)) continue;
    table[size_t(pattern)] = uchar(std::lround(stretch.shown(double(stored)) * 255));
  }
  return table;
}

// For wider and floating point samples: a table from the normalised value, in steps of 2^-18,
// to its shown grey.
constexpr int normalised_steps = 1 << 18;

std::vector<uchar> normalised_table(const Stretch& stretch) {
  std::vector<uchar> table(normalised_steps + 1);
  for (int i = 0; i <= normalised_steps; ++i)
    table[i] = uchar(std::lround(stretch.brightness(double(i) / normalised_steps) * 255));
  return table;
}

// The table entry of `position`, a normalised value times the steps; a NaN (a value that no
// range can place) takes the first entry.
size_t table_index(double position) {
  if (!(position > 0)) return 0;
  return position < normalised_steps ? size_t(position) : size_t(normalised_steps);
}

template <typename Access>
RowRenderer narrow_rows(const PictureData& data, const Stretch& stretch) {
  using Pattern = std::make_unsigned_t<typename Access::type>;
  return [&data, greys = pattern_table<Access>(data, stretch)](int y, uchar* out) {
    const unsigned char* s = data.row(y);
    if (data.channels == 1) {
      for (int x = 0; x < data.width; ++x) out[x] = greys[SampleAccess<Pattern, false>::load(s, x)];
      return;
    }
    for (qint64 x = 0; x < data.width; ++x)
      for (int c = 0; c < 3; ++c)
        out[3 * x + c] = greys[SampleAccess<Pattern, false>::load(s, x * data.channels + c)];
  };
}

template <typename Access>
RowRenderer wide_rows(const PictureData& data, const Stretch& stretch) {
  // A multiply and an add per sample, unless the range is so narrow (denormal numbers) that its
  // scale exceeds a double; then each sample is placed on its own.
  const long double range = static_cast<long double>(stretch.high) - stretch.low;
  const long double wide_scale = range == 0 ? 0.0L : normalised_steps / range;
  const long double wide_shift = -stretch.low * wide_scale;
  constexpr long double largest = std::numeric_limits<double>::max();
  const bool direct = std::abs(wide_scale) <= largest && std::abs(wide_shift) <= largest;
  const double scale = direct ? double(wide_scale) : 0.0, shift = direct ? double(wide_shift) : 0.0;
  const auto grey = [&data, stretch, direct, scale, shift](const std::vector<uchar>& table, auto v) -> uchar {
    if (!is_sample(data, v)) return 0;
    if (direct) return table[table_index(double(v) * scale + shift)];
    return table[table_index(stretch.normalised(double(v)) * normalised_steps)];
  };
  return [&data, grey, table = normalised_table(stretch)](int y, uchar* out) {
    const unsigned char* s = data.row(y);
    const int shown = data.channels == 1 ? 1 : 3;
    for (qint64 x = 0; x < data.width; ++x) {
      for (int c = 0; c < shown; ++c)
        out[shown * x + c] = grey(table, Access::load(s, x * data.channels + c));
    }
  };
}

// Renders rows of `data`, which must outlive the renderer.
RowRenderer row_renderer(const PictureData& data, const Stretch& stretch) {
  return with_samples(data, [&](auto access) {
    using Access = decltype(access);
    using T = typename Access::type;
    if constexpr (std::is_integral_v<T> && sizeof(T) <= 2)
      return narrow_rows<Access>(data, stretch);
    else
      return wide_rows<Access>(data, stretch);
  });
}

}  // namespace

QImage render_stretched(const PictureData& data, const Stretch& stretch) {
  QImage image = new_raster(data.width, data.height,
                            data.channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  if (image.isNull()) throw PictureError("not enough memory for the picture");
  const RowRenderer render = row_renderer(data, stretch);
  for (int y = 0; y < data.height; ++y) render(y, image.scanLine(y));
  return image;
}

QImage render_stretched(const PictureData& data, const Stretch& stretch, QSize size) {
  if (size.isEmpty() || data.width <= 0 || data.height <= 0) return {};
  const bool grey = data.channels == 1;
  AreaScaler scaler({data.width, data.height}, size, grey ? SampleLayout::grey : SampleLayout::rgb);
  std::vector<uchar> row(size_t(data.width) * (grey ? 1 : 3));
  const RowRenderer render = row_renderer(data, stretch);
  for (int y = 0; y < data.height; ++y) {
    render(y, row.data());
    scaler.add_row(row.data());
  }
  return scaler.result();
}

}  // namespace tovra
