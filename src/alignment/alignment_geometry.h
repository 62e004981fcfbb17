#pragma once
// The computations of the alignment subsystem that need no window: the alignment point stored
// for a click, the crop extents over the aligned chain, and the cut of one picture.

#include <QImage>
#include <QPoint>
#include <QSize>
#include <vector>

#include "alignment/alignment_state.h"
#include "widgets/canvas_geometry.h"

// An alignment point as a record stores it: the point as taken and the picture's centring
// margin on the panel at that moment.  x - offset_left and y - offset_top are the point in the
// picture's own pixels.
struct StoredPoint {
  int x = 0, y = 0, offset_left = 0, offset_top = 0;
  friend bool operator==(const StoredPoint&, const StoredPoint&) = default;
};

// The stored point for picture pixel `pixel` taken on `view`.  On an axis on which the picture
// is shown whole at its own size, the offset is its margin on the canvas and the point is the
// canvas position (as stored files have always had it); on any other axis the offset is 0 and
// the point is the pixel.  Either way x - offset_left is the pixel.
StoredPoint stored_point(QPoint pixel, const tovra::CanvasView& view);

// The stored point for a click at canvas position `at` on `view`: the pixel drawn there.
StoredPoint canvas_to_point(QPoint at, const tovra::CanvasView& view);

// How far from a click, in picture pixels, a star is looked for: a few picture pixels, and at
// least six screen pixels at `scale` canvas pixels per picture pixel.
double snap_radius(double scale);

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
// source may share the source's memory; writing to either copies first, as with any QImage.
// Throws tovra::PictureError when the target is larger than any picture the program will hold,
// in its pixel count or in a side.
QImage cut_picture(const QImage& source, const EdgeRect& source_rect, const EdgeRect& target_rect);
