#pragma once
// The computations of registered alignment that need no window: where each pixel of a record's cut
// comes from in its picture, and the largest cut that every picture of the chain covers.
//
// A record's point is either a whole pixel (taken by a click, or found with whole-pixel cuts) or a
// registration found from star patterns: the reference star's sub-pixel place in the picture with
// the turn and scale from the first record of the chain.  The cut is made in the first record's
// pixel grid: its picture is cut exactly, and every registered picture is resampled into that grid.

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <optional>
#include <vector>

#include "alignment/alignment_geometry.h"
#include "imaging/registration/resample.h"
#include "imaging/registration/similarity.h"

// Where Find the other points placed an image: the reference star's sub-pixel place in its picture
// as loaded (continuous pixels: pixel (x, y) covers [x, x + 1) x [y, y + 1)), and the turn and
// scale that carry the reference image onto it.
struct Registration {
  QPointF point;
  double degrees = 0;
  double scale = 1;
  friend bool operator==(const Registration&, const Registration&) = default;
};

// A record of the aligned chain as a registered cut sees it.
struct PlacedEntry {
  QPoint pixel;  // the point in picture pixels (px, py)
  QSize size;    // the picture's size
  std::optional<Registration> registration;
};

// The map from the cut's continuous pixels to those of `entry`'s picture, for a chain whose first
// record is `first` and a cut with `extents`.  A record without a registration is cut at its whole
// pixel as Align always has; a registered one is carried into the first record's grid.  With
// `subpixel` off, a registration that turns by less than half a pixel at the picture's corners
// from a multiple of 180 degrees is rounded to a whole-pixel shift (or a whole-pixel turn by 180
// degrees), so that it is cut without resampling; with it on, only a registration within a fiftieth
// of a pixel of such a cut everywhere is rounded.
tovra::PixelMap cut_map(const PlacedEntry& first, const PlacedEntry& entry, const CropExtents& extents,
                        bool subpixel);

// True when `map` only moves whole pixels (possibly turned by 180 degrees): every cut pixel is a
// pixel of the picture.
bool moves_whole_pixels(const tovra::PixelMap& map);

// The similarity that `map` is, taken as a transform of continuous pixels.
tovra::Similarity as_similarity(const tovra::PixelMap& map);

// The extents of the largest cut, around the first record's point, that lies inside every picture
// of the chain once carried into the first record's grid; the point's own pixel is always inside
// it.  When no picture can hold such a cut, extents of no size.  `chain` must not be empty.
CropExtents registered_extents(const std::vector<PlacedEntry>& chain, bool subpixel);
