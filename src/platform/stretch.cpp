/*
 * Turns linear data into an 8-bit picture in two stages. auto_stretch finds the full range of the
 * data, takes a median and spread from a sparse sample, and derives the Stretch that puts the
 * background at a chosen grey. render_stretched then tabulates Stretch::shown once and looks each
 * shown sample up, which spares the curve's arithmetic per pixel. Colour channels share one
 * stretch and one table, so equal samples give equal greys.
 */
#include "platform/stretch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/picture.h"

namespace tovra {

// The curve keeps 0 and 1 in place and moves x = midtone to one half: for 0.25 at x = 0.25 it
// gives (-0.75 * 0.25) / (-0.5 * 0.25 - 0.25) = 0.5. A smaller midtone brightens more.
double midtone_transfer(double midtone, double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  return (midtone - 1) * x / ((2 * midtone - 1) * x - midtone);
}

// Needs high to differ from low and shadows to be below 1, as both differences are divisors. NaN
// is caught first because it would fail the comparisons and come out as NaN.
double Stretch::shown(double physical) const {
  if (std::isnan(physical)) return 0;
  const double x = (physical - low) / (high - low);
  if (x <= shadows) return 0;
  return midtone_transfer(midtone, (x - shadows) / (1 - shadows));
}

namespace {

// The colour channels of `data`: alpha is neither measured nor shown.
int shown_channels(const PictureData& data) {
  return data.channels == 4 ? 3 : data.channels;
}

// Infinities count as no data as well as NaN; one infinite sample would otherwise make the range
// infinite and flatten the rest.
template <typename T>
bool is_sample(const PictureData& data, T stored) {
  if constexpr (std::is_floating_point_v<T>) {
    return std::isfinite(stored);
  } else {
    return !(data.has_blank && qint64(stored) == data.blank);
  }
}

// The least and greatest stored values over every shown channel of every pixel with data.
template <typename T>
bool stored_range(const PictureData& data, T& lo, T& hi) {
  const int channels = shown_channels(data);
  bool any = false;
  lo = hi = T{};
  for (int y = 0; y < data.height; ++y) {
    const T* p = reinterpret_cast<const T*>(data.row(y));
    for (qint64 i = 0; i < qint64(data.width) * data.channels; i += data.channels) {
      for (int c = 0; c < channels; ++c) {
        const T v = p[i + c];
        if (!is_sample(data, v)) continue;
        // The first value with data seeds both ends; starting from the zeros above would pull 0
        // into a range such as 500 to 900.
        if (!any) lo = hi = v, any = true;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
  }
  return any;
}

// Stored values of an even spread of about 2^18 pixels, those with data only.
template <typename T>
std::vector<double> sample_values(const PictureData& data) {
  const qint64 pixels = qint64(data.width) * data.height;
  // A picture of 1000 x 1000 gives 1000000 / 262144 = 3, so 333334 pixels are read; one of fewer
  // than 2^19 pixels is read whole.
  const qint64 step = std::max<qint64>(1, pixels / (1 << 18));
  const int channels = shown_channels(data);
  const T* p = reinterpret_cast<const T*>(data.samples.get());
  std::vector<double> sample;
  sample.reserve(size_t(pixels / step + 1) * channels);
  for (qint64 i = 0; i < pixels; i += step)
    for (int c = 0; c < channels; ++c)
      if (const T v = p[i * data.channels + c]; is_sample(data, v)) sample.push_back(double(v));
  return sample;
}

// Reorders the values and needs at least one. For an even count it returns the upper of the two
// middle values: 4 for 1, 2, 4, 8.
double median_of(std::vector<double>& values) {
  auto middle = values.begin() + values.size() / 2;
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

Stretch auto_stretch(const PictureData& data) {
  return with_sample_type(data.type, [&](auto sample_type) {
    using T = decltype(sample_type);
    Stretch stretch;
    T lo_stored, hi_stored;
    if (!stored_range<T>(data, lo_stored, hi_stored)) return stretch;
    std::vector<double> sample = sample_values<T>(data);
    // Reached when the pixels with data all lie between the sampled ones; median_of must not see
    // an empty vector.
    if (sample.empty()) return stretch;

    const double a = double(lo_stored) * data.bscale + data.bzero;
    const double b = double(hi_stored) * data.bscale + data.bzero;
    // With a negative bscale the least stored value has the greatest physical one, so the ends are
    // sorted after scaling.
    stretch.low = std::min(a, b);
    stretch.high = std::max(a, b);
    if (!(stretch.high > stretch.low)) stretch.high = stretch.low + 1;  // a flat picture shows black
    const double range = stretch.high - stretch.low;

    const double median_stored = median_of(sample);
    // Overwrites the sample with distances from the median, so the median had to be taken first.
    // bzero cancels out of a distance, which leaves the size of bscale as its scaling.
    for (double& v : sample) v = std::abs(v - median_stored);
    const double mad = median_of(sample) * std::abs(data.bscale) * 1.4826 / range;
    const double median = (median_stored * data.bscale + data.bzero - stretch.low) / range;

    // The upper bound keeps 1 - shadows above zero for the division below and in Stretch::shown.
    stretch.shadows = std::clamp(median + stretch_shadow_clip * mad, 0.0, 1.0 - 1e-6);
    const double background = (median - stretch.shadows) / (1 - stretch.shadows);
    // The midtone that shows the background at stretch_background; kept off 0 so that a picture
    // whose background is all one value still shows its stars.
    stretch.midtone = std::clamp(midtone_transfer(stretch_background, background), 1e-9, 1.0);
    return stretch;
  });
}

namespace {

// A table from a stored value (offset so that the least one is index 0) to its shown grey, for
// sample types of at most 16 bits.
template <typename T>
std::vector<uchar> stored_value_table(const PictureData& data, const Stretch& stretch) {
  // For i16 the first value is -32768 and the count 65536, so stored 0 sits at index 32768.
  constexpr qint64 first = std::numeric_limits<T>::min();
  constexpr qint64 count = qint64(std::numeric_limits<T>::max()) - first + 1;
  std::vector<uchar> table(count);
  for (qint64 i = 0; i < count; ++i) {
    const qint64 stored = first + i;
    // The entry keeps its initial 0, which is black.
    if (data.has_blank && stored == data.blank) continue;
    table[i] = uchar(std::lround(stretch.shown(double(stored) * data.bscale + data.bzero) * 255));
  }
  return table;
}

// A table from the normalised value (physical - low) / (high - low), in steps of 2^-18, to its
// shown grey, for wider and floating point samples.
constexpr int normalised_steps = 1 << 18;

std::vector<uchar> normalised_table(const Stretch& stretch) {
  // The extra entry gives the normalised value 1 a place of its own.
  std::vector<uchar> table(normalised_steps + 1);
  for (int i = 0; i <= normalised_steps; ++i)
    table[i] = uchar(std::lround(
        stretch.shown(stretch.low + (stretch.high - stretch.low) * double(i) / normalised_steps) * 255));
  return table;
}

template <typename T>
QImage render_typed(const PictureData& data, const Stretch& stretch) {
  QImage image(data.width, data.height, QImage::Format_RGB32);
  if (image.isNull()) throw PictureError("not enough memory for the picture");
  constexpr bool narrow = sizeof(T) <= 2 && std::is_integral_v<T>;
  std::vector<uchar> table;
  if constexpr (narrow)
    table = stored_value_table<T>(data, stretch);
  else
    table = normalised_table(stretch);
  const qint64 offset = narrow ? -qint64(std::numeric_limits<T>::min()) : 0;
  // Scale and shift fold physical value, normalising and table step into one multiply and add:
  // with bscale 1, bzero 0 and a range of 0 to 1000, stored 500 lands on index 131072.
  const double scale = data.bscale / (stretch.high - stretch.low) * normalised_steps;
  const double shift = (data.bzero - stretch.low) / (stretch.high - stretch.low) * normalised_steps;
  const auto grey = [&](T v) -> int {
    if constexpr (narrow) {
      return table[size_t(qint64(v) + offset)];
    } else {
      // Must come before the clamp, which lets NaN through to an undefined conversion to an index.
      if (!is_sample(data, v)) return 0;
      const double at = double(v) * scale + shift;
      // A stretch narrower than the data puts samples outside the table; they take its end
      // entries.
      return table[size_t(std::clamp(at, 0.0, double(normalised_steps)))];
    }
  };
  for (int y = 0; y < data.height; ++y) {
    const T* s = reinterpret_cast<const T*>(data.row(y));
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (data.channels == 1) {
      // The multiplication copies the grey into red, green and blue: 0x80 becomes 0xff808080.
      for (int x = 0; x < data.width; ++x) line[x] = 0xff000000u | 0x010101u * unsigned(grey(s[x]));
    } else {
      for (int x = 0; x < data.width; ++x, s += data.channels)
        line[x] = qRgb(grey(s[0]), grey(s[1]), grey(s[2]));
    }
  }
  return image;
}

}  // namespace

QImage render_stretched(const PictureData& data, const Stretch& stretch) {
  return with_sample_type(data.type,
                          [&](auto sample) { return render_typed<decltype(sample)>(data, stretch); });
}

}  // namespace tovra
