#pragma once
// Brightness as star finding measures it: the physical value of a picture's linear data (the mean
// of red, green and blue for colour data), or the luminance of the raster for a picture that has no
// data.  NaN marks a pixel with no data.  Positions are in picture pixels, x from the left and y
// from the top; pixel (x, y) covers the square from (x, y) to (x + 1, y + 1), so its centre is at
// (x + 0.5, y + 0.5).

#include <QRect>
#include <QSize>
#include <vector>

namespace tovra {

class Picture;

// The size of what read_brightness reads: the data's size, or the raster's.
QSize brightness_size(const Picture& picture);

// The smallest step between two brightness values (one stored unit of integer data, one grey
// level of a raster), or 0 for floating point data.
double brightness_step(const Picture& picture);

// Writes the brightness of the `count` pixels of row `y` from column `x` to `out`.  The span must lie
// within brightness_size.
void read_brightness(const Picture& picture, int y, int x, int count, float* out);
// `picture` to read many rows of: a picture whose samples may be let go holds them, decoded once,
// for as long as the returned copy lives, so that no row waits for a decode.
Picture rows_at_hand(const Picture& picture);

// The brightness of a rectangle of pixels, row by row.
struct BrightnessWindow {
  QRect area;  // in picture pixels, within the picture
  std::vector<float> values;

  float at(int x, int y) const { return values[size_t(y - area.top()) * area.width() + x - area.left()]; }
};

// The brightness of the part of `area` that lies within the picture.
BrightnessWindow read_window(const Picture& picture, const QRect& area);

}  // namespace tovra
