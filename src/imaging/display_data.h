#pragma once
// A picture's linear data brought to the size it is shown at, and its rendering through a
// stretch.  Reducing first and stretching the few display pixels afterwards is what lets a new
// stretch (a dragged marker, one stretch for the whole set) redraw a set of camera frames at once:
// the stretch then touches a canvas-sized copy, never the tens of millions of data pixels.

#include <QImage>
#include <QRectF>
#include <QSize>
#include <vector>

#include "imaging/picture_data.h"
#include "imaging/stretch.h"

namespace tovra {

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

// The `area` of `data` at `size` through `stretch`, in one step.
QImage render_stretched(const PictureData& data, const Stretch& stretch, const QRectF& area, QSize size);

}  // namespace tovra
