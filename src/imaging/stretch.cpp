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
#include "imaging/stretch/zscale.h"

namespace tovra {

double midtone_transfer(double midtone, double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  return (midtone - 1) * x / ((2 * midtone - 1) * x - midtone);
}

namespace {

// How strongly the asinh and log curves lift the faint end: asinh(10 t) and log(1 + 1000 t),
// scaled to end at 1.
constexpr double asinh_softening = 10;
constexpr double log_exponent = 1000;

}  // namespace

double curve_value(StretchCurve curve, double t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  switch (curve) {
    case StretchCurve::asinh:
      return std::asinh(asinh_softening * t) / std::asinh(asinh_softening);
    case StretchCurve::log:
      return std::log1p(log_exponent * t) / std::log1p(log_exponent);
    case StretchCurve::linear:
      break;
  }
  return t;
}

double curve_inverse(StretchCurve curve, double y) {
  if (!(y > 0)) return 0;
  if (y >= 1) return 1;
  switch (curve) {
    case StretchCurve::asinh:
      return std::sinh(y * std::asinh(asinh_softening)) / asinh_softening;
    case StretchCurve::log:
      return std::expm1(y * std::log1p(log_exponent)) / log_exponent;
    case StretchCurve::linear:
      break;
  }
  return y;
}

double Stretch::normalised(double stored) const {
  const long double range = static_cast<long double>(high) - low;
  if (range == 0) return 0;
  return double((static_cast<long double>(stored) - low) / range);
}

double Stretch::brightness(double x) const {
  if (!(x > shadows)) return 0;
  return midtone_transfer(midtone, curve_value(curve, (x - shadows) / (1 - shadows)));
}

double Stretch::midtone_point() const {
  return black_point() + curve_inverse(curve, midtone) * (white_point() - black_point());
}

Stretch Stretch::from_points(double black, double midtone, double white, StretchCurve curve) {
  Stretch stretch;
  stretch.curve = curve;
  stretch.low = black;
  // The smallest step above `black` that still leaves room for a midtone between the two.
  const double least_span = std::max(std::abs(black) * 1e-6, 1e-6);
  stretch.high = std::max(white, black + least_span);
  const double fraction = (midtone - black) / (stretch.high - black);
  stretch.midtone = std::isnan(fraction)
                        ? 0.5
                        : std::clamp(curve_value(curve, std::clamp(fraction, 0.0, 1.0)), 1e-6, 1 - 1e-6);
  return stretch;
}

Stretch Stretch::with_points(double black, double midtone, double white) const {
  Stretch stretch = from_points(black, midtone, white, curve);
  stretch.colour = colour;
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
      physical.with_points(physical.black_point(), physical.midtone_point(), physical.white_point());
  const auto stored = [&](double v) { return data.bscale == 0 ? 0.0 : (v - data.bzero) / data.bscale; };
  // The black point becomes the low end and the midtone keeps its fraction of the way: for a
  // negative BSCALE low lies above high in stored values, which the stretch allows.
  Stretch stretch = points;
  stretch.low = stored(points.low);
  stretch.high = stored(points.high);
  return stretch;
}

StretchSky physical_sky(const PictureData& data, const StretchSky& stored) {
  return {data.bzero + data.bscale * stored.median, std::abs(data.bscale) * stored.sigma};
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

StretchMeasures measure_stretch(const PictureData& data) {
  return with_samples(data, [&](auto access) {
    using Access = decltype(access);
    using T = typename Access::type;
    StretchMeasures result;
    Measures<T> m = measure<Access>(data);
    if (!m.any || m.sample.empty()) return result;
    std::vector<double>& sample = m.sample;
    const ZscaleRange range = zscale(sample);
    const bool inverted = data.bscale < 0;
    // The fit is made on stored values; for a negative BSCALE the greater stored value shows darker.
    const double black = inverted ? range.z2 : range.z1, white = inverted ? range.z1 : range.z2;
    Stretch& stretch = result.automatic;
    stretch.low = black;
    stretch.high = white;
    if (black == white) {
      // A flat picture: its value shows black, and anything above it white.
      stretch.high = black + (inverted ? -1 : 1) * std::max(std::abs(black) * 1e-6, 1e-6);
    }
    result.least = double(m.lo);
    result.greatest = double(m.hi);
    const auto quantile = [&](double q) {
      auto at = sample.begin() + qint64(q * double(sample.size() - 1));
      std::nth_element(sample.begin(), at, sample.end());
      return *at;
    };
    result.clip_low = quantile(0.0025);
    result.clip_high = quantile(0.9975);
    const double median_stored = median_of(sample);
    for (double& v : sample) v = std::abs(v - median_stored);
    // Quantised skies of integer data may have no spread at all: half a step is the least noise.
    const double least = std::is_integral_v<T> ? 0.5 : std::max(std::abs(median_stored) * 1e-6, 1e-30);
    result.sky = {median_stored, std::max(1.4826 * median_of(sample), least)};
    return result;
  });
}

PresetPoints preset_points(const PictureData& data, const StretchMeasures& measures, StretchPreset preset) {
  double a = measures.least, b = measures.greatest;
  if (preset == StretchPreset::zscale) {
    a = measures.automatic.black_point();
    b = measures.automatic.white_point();
  } else if (preset == StretchPreset::percent_99_5) {
    a = measures.clip_low;
    b = measures.clip_high;
  }
  const double pa = data.bzero + data.bscale * a, pb = data.bzero + data.bscale * b;
  return {std::min(pa, pb), std::max(pa, pb)};
}

Stretch auto_stretch(const PictureData& data) {
  return measure_stretch(data).automatic;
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

template <typename Access>
RowRenderer luminance_rows(const PictureData& data, const Stretch& stretch) {
  return [&data, stretch, table = normalised_table(stretch)](int y, uchar* out) {
    const unsigned char* s = data.row(y);
    for (qint64 x = 0; x < data.width; ++x) {
      double v[3];
      bool held = true;
      for (int c = 0; c < 3; ++c) {
        const auto stored = Access::load(s, x * data.channels + c);
        held = held && is_sample(data, stored);
        v[c] = stretch.normalised(double(stored));
      }
      int rgb[3] = {0, 0, 0};
      if (held)
        luminance_shown(stretch, v, table[table_index((v[0] + v[1] + v[2]) / 3 * normalised_steps)], rgb);
      for (int c = 0; c < 3; ++c) out[3 * x + c] = uchar(rgb[c]);
    }
  };
}

// Renders rows of `data`, which must outlive the renderer.
RowRenderer row_renderer(const PictureData& data, const Stretch& stretch) {
  return with_samples(data, [&](auto access) {
    using Access = decltype(access);
    using T = typename Access::type;
    if (data.channels >= 3 && stretch.colour == ColourStretch::luminance)
      return luminance_rows<Access>(data, stretch);
    if constexpr (std::is_integral_v<T> && sizeof(T) <= 2)
      return narrow_rows<Access>(data, stretch);
    else
      return wide_rows<Access>(data, stretch);
  });
}

}  // namespace

void luminance_shown(const Stretch& stretch, const double x[3], double shown_mean, int out[3]) {
  double above[3], mean = 0;
  for (int c = 0; c < 3; ++c) mean += (above[c] = std::max(x[c] - stretch.shadows, 0.0)) / 3;
  if (!(mean > 0) || !(shown_mean > 0)) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const double top = std::max({above[0], above[1], above[2]}) * shown_mean / mean;
  const double factor = shown_mean / mean * (top > 255 ? 255 / top : 1);
  for (int c = 0; c < 3; ++c) out[c] = int(std::lround(std::min(above[c] * factor, 255.0)));
}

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
