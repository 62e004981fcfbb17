#include "imaging/display_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "imaging/debayer.h"
#include "imaging/picture_limits.h"
#include "imaging/raster_memory.h"

namespace tovra {

namespace {

// The data pixels [first, last) along one axis that one display pixel takes its value from,
// already clipped to the picture: empty where the display pixel lies outside it.
struct Span {
  int first = 0;
  int last = 0;
};

std::vector<Span> spans(double start, double length, int count, int data_length) {
  std::vector<Span> result(static_cast<size_t>(count));
  const double step = length / count;
  const auto clip = [&](double v) { return int(std::clamp(std::floor(v), 0.0, double(data_length))); };
  for (int i = 0; i < count; ++i) {
    if (step >= 1) {
      result[size_t(i)] = {clip(start + i * step), clip(start + (i + 1) * step)};
    } else {  // enlarged: the data pixel under the display pixel's centre
      const double centre = std::floor(start + (i + 0.5) * step);
      result[size_t(i)] = {clip(centre), clip(centre + 1)};
    }
  }
  return result;
}

// The sums of whole columns of the display row being made, one per data column and channel, and
// how many samples with data went into each.  Integer samples without a blank value are summed
// exactly in an integer type wide enough for 65,535 rows, and need no count.
template <typename T, bool Counted>
using Sum = std::conditional_t<
    Counted || std::is_floating_point_v<T>, double,
    std::conditional_t<(sizeof(T) >= 4), qint64, std::conditional_t<std::is_signed_v<T>, qint32, quint32>>>;

// Makes the display rows one by one: sums the data rows under a display row column by column, then
// each display pixel's columns.  `Shown` is the number of shown channels (1 or 3), a constant so
// that the inner loops are plain.
template <typename Access, bool Counted, int Shown>
class Reducer {
  using T = typename Access::type;
  using S = Sum<T, Counted>;
  // The sum of a display pixel's column sums: exact for integer samples.
  using Wide = std::conditional_t<std::is_floating_point_v<S>, double, qint64>;
  static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

 public:
  Reducer(const PictureData& data, const QRectF& area, QSize size, DisplayData& out)
      : data_(data),
        out_(out),
        columns_(spans(area.left(), area.width(), size.width(), data.width)),
        rows_(spans(area.top(), area.height(), size.height(), data.height)),
        first_column_(columns_.front().first),
        sums_(size_t(columns_.back().last - first_column_) * Shown),
        counts_(Counted ? sums_.size() : 0) {
    for (const Span& span : columns_)
      column_weights_.push_back(span.last > span.first ? 1.0 / (span.last - span.first) : nan);
  }

  void run() {
    for (int j = 0; j < out_.height; ++j) {
      const Span rows = rows_[size_t(j)];
      std::fill(sums_.begin(), sums_.end(), S{});
      std::fill(counts_.begin(), counts_.end(), 0);
      for (int y = rows.first; y < rows.last; ++y) add_row(data_.row(y) + sample_offset(first_column_));
      float* out = out_.values.data() + size_t(j) * out_.width * Shown;
      if constexpr (Counted)
        finish_counted_row(out);
      else
        finish_row(out, rows.last - rows.first);
    }
  }

 private:
  qint64 sample_offset(qint64 column) const { return column * data_.channels * qint64(sizeof(T)); }

  void add_row(const unsigned char* row) {
    const qint64 columns = qint64(sums_.size()) / Shown;
    S* sums = sums_.data();
    if constexpr (!Counted && Shown == 1) {
      // The common case of a camera frame, simple enough to be vectorised.
      for (qint64 x = 0; x < columns; ++x) sums[x] += Access::load(row, x);
      return;
    }
    for (qint64 x = 0; x < columns; ++x) {
      for (int c = 0; c < Shown; ++c) {
        const T v = Access::load(row, x * data_.channels + c);
        if constexpr (Counted) {
          if (!has_data(v)) continue;
          ++counts_[size_t(x * Shown + c)];
        }
        sums[x * Shown + c] += v;
      }
    }
  }

  bool has_data(T v) const {
    if constexpr (std::is_floating_point_v<T>) {
      return std::isfinite(v);
    } else {
      return !(data_.has_blank && qint64(v) == data_.blank);
    }
  }

  // Every sample holds data: a display pixel's count is its columns times its rows, and a NaN
  // weight marks a display pixel outside the picture.
  void finish_row(float* out, int row_count) const {
    const double per_row = row_count == 0 ? nan : data_.bscale / row_count;
    const S* sums = sums_.data();
    for (int i = 0; i < out_.width; ++i) {
      const Span span = columns_[size_t(i)];
      const double weight = column_weights_[size_t(i)] * per_row;
      for (int c = 0; c < Shown; ++c) {
        Wide sum = 0;
        for (int x = span.first - first_column_; x < span.last - first_column_; ++x)
          sum += sums[x * Shown + c];
        out[i * Shown + c] = float(double(sum) * weight + data_.bzero);
      }
    }
  }

  void finish_counted_row(float* out) const {
    const S* sums = sums_.data();
    const quint32* counts = counts_.data();
    for (int i = 0; i < out_.width; ++i) {
      const Span span = columns_[size_t(i)];
      for (int c = 0; c < Shown; ++c) {
        double sum = 0;
        qint64 count = 0;
        for (int x = span.first - first_column_; x < span.last - first_column_; ++x) {
          sum += sums[x * Shown + c];
          count += counts[x * Shown + c];
        }
        out[i * Shown + c] =
            count == 0 ? float(nan) : float(sum / double(count) * data_.bscale + data_.bzero);
      }
    }
  }

  const PictureData& data_;
  DisplayData& out_;
  std::vector<Span> columns_, rows_;
  int first_column_;
  std::vector<S> sums_;
  std::vector<quint32> counts_;
  std::vector<double> column_weights_;  // one over the number of data columns of each display
                                        // column, NaN for none
};

// For the shown brightness of normalised values (physical - low) / (high - low): a table in steps
// of 2^-18, as fine as the full-size rendering's, so that a steep stretch shows no bands.
constexpr int normalised_steps = 1 << 18;

// Filled from the 255 places where the shown grey steps up, found through the inverse of the
// midtone transfer (the transfer with midtone 1 - m) and of the curve, rather than by computing
// the stretch at each of its 2^18 steps, which would cost more than drawing a whole display copy.
std::vector<uchar> grey_table(const Stretch& stretch) {
  std::vector<uchar> table(normalised_steps + 1);
  size_t from = 0;
  for (int grey = 1; grey <= 255; ++grey) {
    const double x = stretch.shadows + (1 - stretch.shadows) *
                                           curve_inverse(stretch.curve, midtone_transfer(1 - stretch.midtone,
                                                                                         (grey - 0.5) / 255));
    const auto to = size_t(std::clamp(std::ceil(x * normalised_steps), double(from), double(table.size())));
    std::fill(table.begin() + qint64(from), table.begin() + qint64(to), uchar(grey - 1));
    from = to;
  }
  std::fill(table.begin() + qint64(from), table.end(), uchar(255));
  return table;
}

}  // namespace

DisplayData display_data(const PictureData& data, const QRectF& area, QSize size) {
  if (data.mosaic) return mosaic_display_data(data, area, size);
  DisplayData out;
  out.width = size.width();
  out.height = size.height();
  out.channels = data.channels == 4 ? 3 : data.channels;
  check_picture_size(out.width, out.height);
  out.values.resize(size_t(out.width) * out.height * out.channels);
  with_samples(data, [&](auto access) {
    using Access = decltype(access);
    using T = typename Access::type;
    const bool counted = std::is_floating_point_v<T> || data.has_blank;
    if (out.channels == 1)
      counted ? Reducer<Access, true, 1>(data, area, size, out).run()
              : Reducer<Access, false, 1>(data, area, size, out).run();
    else
      counted ? Reducer<Access, true, 3>(data, area, size, out).run()
              : Reducer<Access, false, 3>(data, area, size, out).run();
  });
  return out;
}

QImage render_stretched(const DisplayData& shown, const Stretch& stretch, bool one_byte_grey) {
  const bool grey_bytes = one_byte_grey && shown.channels == 1;
  QImage image =
      new_raster(shown.width, shown.height, grey_bytes ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
  if (image.isNull()) throw PictureError("not enough memory for the display copy");
  const std::vector<uchar> table = grey_table(stretch);
  // The place of a value in the table, as a scale and a shift in single precision where they fit
  // in it (the quick way); a range too narrow or too wide for that (a difference of noiseless
  // pictures spans only the least positive doubles) is measured by division in double precision.
  const double range = stretch.high - stretch.low;
  const auto fast_scale = float(normalised_steps / range);
  const auto fast_shift = float(-stretch.low * normalised_steps / range);
  const bool fast = std::isfinite(fast_scale) && std::isfinite(fast_shift) && fast_scale != 0;
  const auto position = [&](float v) -> double {
    return fast         ? double(v * fast_scale + fast_shift)
           : range == 0 ? 0.0
                        : (double(v) - stretch.low) / range * normalised_steps;
  };
  const auto grey_at = [&](double i) -> unsigned {
    if (!(i > 0)) return 0;  // below the range, or NaN: no data shows black
    return table[size_t(std::min(i, double(normalised_steps)))];
  };
  const auto grey = [&](float v) -> unsigned { return grey_at(position(v)); };
  const bool luminance = shown.channels == 3 && stretch.colour == ColourStretch::luminance;
  const float* v = shown.values.data();
  for (int y = 0; y < shown.height; ++y) {
    if (grey_bytes) {
      uchar* bytes = image.scanLine(y);
      for (int x = 0; x < shown.width; ++x) bytes[x] = uchar(grey(*v++));
      continue;
    }
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (shown.channels == 1) {
      for (int x = 0; x < shown.width; ++x) line[x] = 0xff000000u | 0x010101u * grey(*v++);
    } else if (luminance) {
      for (int x = 0; x < shown.width; ++x, v += 3) {
        const double at[3] = {position(v[0]), position(v[1]), position(v[2])};
        const double mean = (at[0] + at[1] + at[2]) / 3;
        const double normalised[3] = {at[0] / normalised_steps, at[1] / normalised_steps,
                                      at[2] / normalised_steps};
        int rgb[3] = {0, 0, 0};
        if (!std::isnan(mean)) luminance_shown(stretch, normalised, grey_at(mean), rgb);
        line[x] = qRgb(rgb[0], rgb[1], rgb[2]);
      }
    } else {
      for (int x = 0; x < shown.width; ++x, v += 3) line[x] = qRgb(grey(v[0]), grey(v[1]), grey(v[2]));
    }
  }
  return image;
}

QImage render_stretched(const PictureData& data, const Stretch& stretch, const QRectF& area, QSize size) {
  return render_stretched(display_data(data, area, size), stretch);
}

}  // namespace tovra
