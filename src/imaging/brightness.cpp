#include "imaging/brightness.h"

#include <QImage>
#include <cmath>
#include <limits>
#include <type_traits>

#include "imaging/debayer.h"
#include "imaging/picture.h"

namespace tovra {

namespace {

constexpr float no_data = std::numeric_limits<float>::quiet_NaN();

template <typename T>
bool is_missing(const PictureData& data, T stored) {
  if constexpr (std::is_floating_point_v<T>) {
    return !std::isfinite(stored);
  } else {
    return data.has_blank && qint64(stored) == data.blank;
  }
}

template <typename Access>
void read_data_row(const PictureData& data, int y, int x, int count, float* out) {
  using T = typename Access::type;
  const unsigned char* row = data.row(y);
  const double scale = data.bscale, zero = data.bzero;
  const bool may_miss = std::is_floating_point_v<T> || data.has_blank;
  if (data.channels == 1 && !may_miss) {
    // The common case of a camera frame, kept simple enough to be vectorised.
    const float fscale = float(scale), fzero = float(zero);
    for (int i = 0; i < count; ++i) out[i] = float(Access::load(row, x + i)) * fscale + fzero;
    return;
  }
  const int colours = data.channels == 4 ? 3 : 1;
  for (int i = 0; i < count; ++i) {
    const qint64 first = qint64(x + i) * data.channels;
    double sum = 0;
    bool missing = false;
    for (int c = 0; c < colours; ++c) {
      const T v = Access::load(row, first + c);
      missing = missing || is_missing(data, v);
      sum += double(v);
    }
    out[i] = missing ? no_data : float(sum / colours * scale + zero);
  }
}

void read_raster_row(const QImage& raster, int y, int x, int count, float* out) {
  const auto luminance = [](QRgb p) { return float(qRed(p) * 11 + qGreen(p) * 16 + qBlue(p) * 5) / 32; };
  const QImage::Format format = raster.format();
  if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) {
    const auto* line = reinterpret_cast<const QRgb*>(raster.constScanLine(y)) + x;
    for (int i = 0; i < count; ++i) out[i] = luminance(line[i]);
    return;
  }
  // The formats in which pictures keep their 8-bit samples: grey and three bytes of colour.
  if (format == QImage::Format_Grayscale8) {
    const uchar* line = raster.constScanLine(y) + x;
    for (int i = 0; i < count; ++i) out[i] = float(line[i]);
    return;
  }
  if (format == QImage::Format_RGB888) {
    const uchar* p = raster.constScanLine(y) + qint64(x) * 3;
    for (int i = 0; i < count; ++i, p += 3) out[i] = luminance(qRgb(p[0], p[1], p[2]));
    return;
  }
  for (int i = 0; i < count; ++i) out[i] = luminance(raster.pixel(x + i, y));
}

}  // namespace

QSize brightness_size(const Picture& picture) {
  return picture.size();
}

double brightness_step(const Picture& picture) {
  const PictureData* data = picture.data();
  if (!data) return 1;
  if (data->type == SampleType::f32 || data->type == SampleType::f64) return 0;
  return std::abs(data->bscale);
}

void read_brightness(const Picture& picture, int y, int x, int count, float* out) {
  if (const PictureData* data = picture.data()) {
    if (data->mosaic) return mosaic_brightness_row(*data, y, x, count, out);
    with_samples(*data, [&](auto access) { read_data_row<decltype(access)>(*data, y, x, count, out); });
    return;
  }
  read_raster_row(picture.raster(), y, x, count, out);
}

Picture rows_at_hand(const Picture& picture) {
  if (picture.data() || picture.is_empty()) return picture;
  return Picture(picture.kind(), picture.raster());
}

BrightnessWindow read_window(const Picture& whole, const QRect& area) {
  const Picture picture = rows_at_hand(whole);
  BrightnessWindow window;
  window.area = area & QRect(QPoint(0, 0), brightness_size(picture));
  if (window.area.isEmpty()) return window;
  const int width = window.area.width();
  window.values.resize(size_t(width) * window.area.height());
  for (int y = window.area.top(); y <= window.area.bottom(); ++y)
    read_brightness(picture, y, window.area.left(), width,
                    window.values.data() + size_t(y - window.area.top()) * width);
  return window;
}

}  // namespace tovra
