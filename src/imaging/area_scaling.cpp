#include "imaging/area_scaling.h"

#include <algorithm>

namespace tovra {

namespace {

// Adds one source row to the sums of its runs of pixels: run t, of count[t] pixels `step` bytes
// apart, to sums[t] (grey) or to sums[3 t ...] (the first three bytes of each pixel).  Each run is
// summed in registers and added once; a run holds at most a row's samples, whose sum fits 32 bits.
template <typename Sum>
void add_runs(const uchar* samples, const std::vector<int>& count, int channels, int step, Sum* sums) {
  if (channels == 1) {
    for (const int n : count) {
      uint32_t sum = 0;
      for (int k = n; k > 0; --k) sum += *samples++;
      *sums++ += sum;
    }
    return;
  }
  for (const int n : count) {
    uint32_t r = 0, g = 0, b = 0;
    for (int k = n; k > 0; --k, samples += step) {
      r += samples[0];
      g += samples[1];
      b += samples[2];
    }
    sums[0] += r;
    sums[1] += g;
    sums[2] += b;
    sums += 3;
  }
}

}  // namespace

AreaScaler::AreaScaler(QSize source, QSize target, SampleLayout layout)
    : source_(source),
      target_(target),
      layout_(layout),
      channels_(layout == SampleLayout::grey ? 1 : 3),
      step_(layout == SampleLayout::grey  ? 1
            : layout == SampleLayout::rgb ? 3
                                          : 4),
      count_(size_t(target.width())),
      sums_(size_t(target.width()) * channels_),
      result_(target, QImage::Format_RGB32) {
  for (int x = 0; x < source.width(); ++x) ++count_[size_t(qint64(x) * target.width() / source.width())];
}

void AreaScaler::add_row(const uchar* samples) {
  const int band = int(qint64(next_row_++) * target_.height() / source_.height());
  if (band != band_) flush();
  band_ = band;
  ++band_rows_;
  // Source columns come in runs, one run a target column.
  add_runs(samples, count_, channels_, step_, sums_.data());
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

QSize box_reduced_size(QSize size, int reduction) {
  return {(size.width() + reduction - 1) / reduction, (size.height() + reduction - 1) / reduction};
}

BoxReducer::BoxReducer(QSize source, int reduction, int channels)
    : source_(source),
      reduction_(std::max(1, reduction)),
      channels_(channels == 1 ? 1 : 3),
      count_(size_t(box_reduced_size(source, reduction_).width())),
      sums_(count_.size() * channels_),
      result_(box_reduced_size(source, reduction_),
              channels_ == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888) {
  for (size_t t = 0; t < count_.size(); ++t)
    count_[t] = std::min(reduction_, source.width() - int(t) * reduction_);
}

void BoxReducer::add_row(const uchar* samples) {
  if (next_row_ >= source_.height()) return;
  ++next_row_;
  ++band_rows_;
  add_runs(samples, count_, channels_, channels_, sums_.data());
  if (band_rows_ == reduction_ || next_row_ == source_.height()) flush();
}

void BoxReducer::flush() {
  if (band_rows_ == 0 || result_.isNull()) return;
  uchar* line = result_.scanLine((next_row_ - 1) / reduction_);
  size_t i = 0;
  for (const int columns : count_) {
    const uint32_t n = uint32_t(columns) * uint32_t(band_rows_);
    for (int c = 0; c < channels_; ++c, ++i) line[i] = uchar((sums_[i] + n / 2) / n);
  }
  std::fill(sums_.begin(), sums_.end(), 0);
  band_rows_ = 0;
}

QImage BoxReducer::result() {
  flush();
  return result_;
}

QImage box_reduced(const QImage& samples, int reduction) {
  if (samples.isNull()) return {};
  const bool grey = samples.format() == QImage::Format_Grayscale8;
  const QImage rows = grey || samples.format() == QImage::Format_RGB888
                          ? samples
                          : samples.convertToFormat(QImage::Format_RGB888);
  BoxReducer reducer(rows.size(), reduction, grey ? 1 : 3);
  for (int y = 0; y < rows.height(); ++y) reducer.add_row(rows.constScanLine(y));
  return reducer.result();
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
