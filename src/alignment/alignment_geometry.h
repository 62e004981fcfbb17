#pragma once
// The computations of the alignment subsystem that need no window: converting a canvas position
// into an alignment point, the crop extents over the aligned chain, and the cut of one picture.

#include <QImage>
#include <QPoint>
#include <QSize>
#include <vector>

#include "alignment/alignment_state.h"

// An alignment point as a record stores it: the point as taken and the picture's centring
// margin on the panel at that moment.  x - offset_left and y - offset_top are the point in the
// picture's own pixels.
struct StoredPoint {
  int x = 0, y = 0, offset_left = 0, offset_top = 0;
  friend bool operator==(const StoredPoint&, const StoredPoint&) = default;
};

// Converts the canvas position `at` into a stored point for a picture of size `picture` shown on
// a panel of size `panel` (the canvas plus its one-pixel border).  Each axis on its own: a
// picture smaller than the panel keeps the position and records the centring margin; a larger
// one scales the position into picture pixels (the margin of the other axis, which may be
// negative, taken into account) with offset 0; an equal one keeps the position with offset 0.
StoredPoint canvas_to_point(QPoint at, QSize panel, QSize picture);

// The same conversion as a point in the picture's own pixels.
QPoint canvas_to_picture(QPoint at, QSize panel, QSize picture);

// A record of the aligned chain as the crop extents see it: its point in picture pixels and the
// size of its picture.
struct ChainEntry {
  int px = 0, py = 0, width = 0, height = 0;
};

struct CropExtents {
  int left = 0, right = 0, top = 0, base = 0;
  friend bool operator==(const CropExtents&, const CropExtents&) = default;
};

// The least reach from each point to its picture's left, right, top and bottom edges over the
// chain, each taken separately.  `chain` must not be empty.
CropExtents crop_extents(const std::vector<ChainEntry>& chain);

// (0, 0, left + right, top + base): the size of every cut.  Sums beyond the integer range are
// held at its ends.
EdgeRect target_rect_for(const CropExtents& extents);

// The part of a picture whose point is (px, py) that a cut with `extents` takes.
EdgeRect source_rect_for(int px, int py, const CropExtents& extents);

// The cut: a picture of the target's size whose pixel (i, j) is the source's pixel
// (source_rect.left + i, source_rect.top + j), black where that falls outside the source, at the
// source's depth (Grayscale8, RGB888, RGB32 and ARGB32 stay; other formats give RGB32 or ARGB32).  A
// null image when the target has no positive width and height.  A cut that keeps most of its
// source may share the source's memory; writing to either copies first, as with any QImage.  Throws
// tovra::PictureError when the target is larger than any picture the program will hold.
QImage cut_picture(const QImage& source, const EdgeRect& source_rect, const EdgeRect& target_rect);
