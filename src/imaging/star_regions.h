#pragma once
// Splits a window of brightness into stars.  Pixels above the sky's noise are grouped by flooding
// from the brightest down, so that two stars whose light overlaps stay apart where a valley lies
// between them; a bump that rises only a little above the valley (noise on a star's wing, the
// flat top of a saturated star) stays part of its brighter neighbour.  A group counts as a star
// when its brightest pixel stands well out of the noise and is not a lone bright pixel (a hot pixel
// or a cosmic ray), whose neighbours carry none of its light.

#include <QPointF>
#include <QRect>
#include <vector>

#include "imaging/brightness.h"
#include "imaging/sky_level.h"

namespace tovra {

// How many noise levels above the sky a pixel must be to belong to a star, its brightest pixel to
// make it a star, and its brightest pixel above the valley towards a brighter star to stay apart
// from it; and the share of the valley's own height above the sky that it must rise as well, for
// the brighter noise on a bright star's wing.
constexpr double star_floor_sigmas = 3;
constexpr double star_detection_sigmas = 5;
constexpr double star_separation_sigmas = 5;
constexpr double star_separation_share = 0.1;

struct StarRegion {
  QPointF centre;              // the centre of its pixels weighted by their excess over the sky
  double flux = 0;             // the summed excess over the sky
  double peak = 0;             // the excess of its brightest pixel
  bool cut_by_window = false;  // it reaches an edge of the window that is not an edge of the picture
  bool crowded = false;        // it borders on another star
  QRect bounds;                // its pixels
};

struct StarSegmentation {
  std::vector<StarRegion> stars;
  std::vector<int> owner;  // for each pixel of the window, the index of its star, or -1

  // The star that the window's pixel `pixel` belongs to, or -1.
  int star_at(const BrightnessWindow& window, QPoint pixel) const;
};

// The stars of `window` over `sky`; `picture` is the picture's own rectangle.  The centre of a
// crowded star is only a first guess: the valley towards its neighbour cuts its light unevenly.
StarSegmentation segment_stars(const BrightnessWindow& window, SkyLevel sky, const QRect& picture);

// The centre of star `star` of `found`.  For a crowded star, the centroid within the largest circle
// around the centre that holds no pixel of another star, found again from each new centre.
QPointF star_centre(const BrightnessWindow& window, const StarSegmentation& found, int star, SkyLevel sky);

}  // namespace tovra
