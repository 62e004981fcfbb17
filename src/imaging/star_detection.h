#pragma once
// Finding the brightest stars of a whole picture quickly: local maxima that stand out of the sky's
// noise are found on a reduced copy of the picture, and the brightest of them are then measured at
// full resolution around their cell, where lone bright pixels (hot pixels) are set aside.

#include <QSize>
#include <vector>

#include "imaging/star_centroid.h"

namespace tovra {

class Picture;

// The side of the square of pixels averaged into one cell of the reduced copy for a picture of
// `size`: at most 1600 cells along the longer side, which keeps stars of a few pixels in one or two
// cells and halves the noise at each doubling of the side.
int detection_bin(QSize size);

// Up to `count` of the brightest stars of `picture`, brightest first, found on a copy reduced by
// `bin` and centred at full resolution.
std::vector<Star> detect_stars(const Picture& picture, int count, int bin);

}  // namespace tovra
