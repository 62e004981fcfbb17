#pragma once
// Showing and measuring a colour mosaic (the grey data of a one-shot-colour sensor, each pixel behind
// its own filter) as the colour picture it stands for.  Nothing full-size is made: the display
// takes each colour's mean over the sites of that colour under a display pixel when it shows the
// data reduced by two or more, and bilinear interpolation (the mean of the nearest sites of the
// colour) where it shows the data larger; star finding measures (red + 2 green + blue) / 4 around
// each pixel, which has no checkerboard.

#include <QRectF>
#include <QSize>

#include "imaging/display_data.h"
#include "imaging/picture_data.h"

namespace tovra {

// The `area` of mosaic `data` at `size` (not empty) in red, green and blue physical values, each
// times its gain; NaN where no site of a colour with data lies near.  As display_data for other data.
DisplayData mosaic_display_data(const PictureData& data, const QRectF& area, QSize size);

// The physical value of colour `c` (0 red, 1 green, 2 blue) at pixel (x, y) of mosaic `data`,
// interpolated bilinearly from the nearest sites of that colour, before any gain; NaN when none
// of them holds data.
double debayered_value(const PictureData& data, int x, int y, int c);

// The brightness of `count` pixels of row `y` of mosaic `data` from column `x`: the binomial 3 x 3
// mean around each pixel, which is (red + 2 green + blue) / 4 for every Bayer pattern; at the
// picture's edges and next to pixels without data, the mean of the neighbours that hold data.
void mosaic_brightness_row(const PictureData& data, int y, int x, int count, float* out);

}  // namespace tovra
