#include "imaging/area_scaling.h"

namespace tovra {

AreaScaler::AreaScaler(QSize source, QSize target, SampleLayout layout)
    : source_(source),
      target_(target),
      layout_(layout),
      channels_(layout == SampleLayout::grey ? 1 : 3),
      step_(layout == SampleLayout::grey  ? 1
            : layout == SampleLayout::rgb ? 3
                                          : 4),
      column_(size_t(source.width())),
      count_(size_t(target.width())),
      sums_(size_t(target.width()) * channels_),
      result_(target, QImage::Format_RGB32) {
  for (int x = 0; x < source.width(); ++x) {
    column_[size_t(x)] = int(qint64(x) * target.width() / source.width());
    ++count_[size_t(column_[size_t(x)])];
  }
}

void AreaScaler::add_row(const uchar* samples) {
  const int band = int(qint64(next_row_++) * target_.height() / source_.height());
  if (band != band_) flush();
  band_ = band;
  ++band_rows_;
  uint64_t* sums = sums_.data();
  const int* column = column_.data();
  const int width = source_.width();
  if (channels_ == 1) {
    for (int x = 0; x < width; ++x) sums[column[x]] += samples[x];
    return;
  }
  for (int x = 0; x < width; ++x, samples += step_) {
    uint64_t* sum = sums + 3 * column[x];
    sum[0] += samples[0];
    sum[1] += samples[1];
    sum[2] += samples[2];
  }
}

void AreaScaler::flush() {
  if (band_rows_ == 0) return;
  auto* line = reinterpret_cast<QRgb*>(result_.scanLine(band_));
  for (int x = 0; x < target_.width(); ++x) {
    const uint64_t n = uint64_t(count_[size_t(x)]) * band_rows_;
    const auto mean = [&](int c) { return int((sums_[size_t(x) * channels_ + c] + n / 2) / n); };
    if (layout_ == SampleLayout::grey) {
      const int g = mean(0);
      line[x] = qRgb(g, g, g);
    } else if (layout_ == SampleLayout::rgb) {
      line[x] = qRgb(mean(0), mean(1), mean(2));
    } else {
      line[x] = qRgb(mean(2), mean(1), mean(0));
    }
  }
  std::fill(sums_.begin(), sums_.end(), 0);
  band_rows_ = 0;
}

QImage AreaScaler::result() {
  flush();
  return result_;
}

namespace {

bool scalable_by_area(const QImage& image, QSize size) {
  const QImage::Format f = image.format();
  const bool layout = f == QImage::Format_Grayscale8 || f == QImage::Format_RGB888 ||
                      (f == QImage::Format_RGB32 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
  return layout && !size.isEmpty() && size.width() <= image.width() && size.height() <= image.height();
}

SampleLayout layout_of(QImage::Format format) {
  if (format == QImage::Format_Grayscale8) return SampleLayout::grey;
  return format == QImage::Format_RGB888 ? SampleLayout::rgb : SampleLayout::bgrx;
}

}  // namespace

QImage smooth_scaled(const QImage& image, QSize size) {
  if (image.isNull() || size.isEmpty()) return {};
  if (scalable_by_area(image, size)) {
    AreaScaler scaler(image.size(), size, layout_of(image.format()));
    for (int y = 0; y < image.height(); ++y) scaler.add_row(image.constScanLine(y));
    return scaler.result();
  }
  QImage copy = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage::Format fast =
      copy.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  return copy.format() == fast ? copy : copy.convertToFormat(fast);
}

}  // namespace tovra
