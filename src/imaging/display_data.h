#pragma once
// A picture's linear data brought to the size it is shown at, and its rendering through a
// stretch.  Reducing first and stretching the few display pixels afterwards is what lets a new
// stretch (a dragged marker, one stretch for the whole set) redraw a set of camera frames at once:
// the stretch then touches a canvas-sized copy, never the tens of millions of data pixels.

#include <QImage>
#include <QRectF>
#include <QSize>
#include <optional>
#include <vector>

#include "imaging/picture_data.h"
#include "imaging/stretch.h"

namespace tovra {

// The data pixels [first, last) along one axis that one display pixel takes its value from,
// already clipped to the picture: empty where the display pixel lies outside it.
struct DisplaySpan {
  int first = 0;
  int last = 0;
};

// The spans of `count` display pixels showing `length` data pixels from `start` along an axis of
// `data_length` pixels: the data pixels each covers, or, where the display is larger, the one
// under its centre.
std::vector<DisplaySpan> display_spans(double start, double length, int count, int data_length);

// Physical values at display size: each display pixel holds the mean of the data pixels it
// covers (a box filter), or, where the display is larger than the area, the value of the one data
// pixel under its centre.  NaN where no data pixel under it holds data (outside the picture,
// blank or NaN pixels).
struct DisplayData {
  int width = 0;
  int height = 0;
  int channels = 1;           // 1 (grey) or 3 (red, green, blue)
  std::vector<float> values;  // width * height * channels, interleaved by pixel, rows from the top

  float at(int x, int y, int c = 0) const { return values[(size_t(y) * width + x) * channels + c]; }
};

// The `area` of `data` (in data pixels; it may reach beyond the picture) at `size` (not empty).
DisplayData display_data(const PictureData& data, const QRectF& area, QSize size);

// The rendering of `shown` through `stretch`; pixels with no data are black.  RGB32, or for grey
// data Grayscale8 when `one_byte_grey` (the same greys at a quarter of the memory).
QImage render_stretched(const DisplayData& shown, const Stretch& stretch, bool one_byte_grey = false);

// Display values kept in two bytes each, for the copies kept beside every image of a set so that
// a new stretch only renders them again: each value rounded to a step of `step` above `least`, the
// data's own step between whole-number samples where the range allows (so that the copy is no
// coarser than the data it shows), and `no_data` where there is no data.
struct CompactDisplayData {
  static constexpr quint16 no_data = 0xffff;
  int width = 0;
  int height = 0;
  int channels = 1;
  double least = 0;
  double step = 1;
  std::vector<quint16> words;  // as DisplayData::values

  qint64 bytes() const { return qint64(words.size() * sizeof(quint16)); }
};

// The physical step between successive samples of `data`: |BSCALE| for whole-number samples, 0
// for floating point samples (which have no step).
double sample_step(const PictureData& data);

// `shown` in two bytes a value, rounded to `data_step` (> 0) or to a step at most twice it where
// the range of values needs that; nothing where it cannot be held so (floating point data, a
// range of values too wide).
std::optional<CompactDisplayData> compact_display_data(const DisplayData& shown, double data_step);
DisplayData expanded(const CompactDisplayData& shown);

// The rendering of `shown` through `stretch`, as that of the expanded values.
QImage render_stretched(const CompactDisplayData& shown, const Stretch& stretch, bool one_byte_grey = false);

// The `area` of `data` at `size` through `stretch`, in one step.
QImage render_stretched(const PictureData& data, const Stretch& stretch, const QRectF& area, QSize size);

}  // namespace tovra
