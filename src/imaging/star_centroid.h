#pragma once
// Snapping a click to a star: the click is moved to the centre of the star nearest it, the centre
// being the brightness-weighted centroid of the star's pixels over the local sky.
//
// Positions: pixel (x, y) covers the square from (x, y) to (x + 1, y + 1) of the picture, x from
// the left and y from the top, so a star centred in the middle of pixel (x, y) has its centre at
// (x + 0.5, y + 0.5), and a sub-pixel centre lies in the pixel (floor(x), floor(y)).

#include <QPoint>
#include <QPointF>
#include <optional>

namespace tovra {

class Picture;

struct Star {
  QPointF centre;
  double flux = 0;  // the summed brightness over the sky
  double peak = 0;  // the brightness of its brightest pixel over the sky
};

// The star whose centre is nearest `near` within `radius` picture pixels of it; when no star's
// centre is that close, the star that covers the pixel under `near` (a click on the edge of a large
// star).  The sky level and noise are measured around the place, from the picture's data (the mean
// of the colours of colour data) or from the raster's luminance when it has none.  nullopt when no
// star stands out of the noise there, and for a place outside the picture.  A single bright pixel
// (a hot pixel) is not a star.
std::optional<Star> find_star(const Picture& picture, QPointF near, double radius);

// The sub-pixel centre of the star that a click on pixel `clicked` points at, or nullopt.
std::optional<QPointF> star_centroid(const Picture& picture, QPoint clicked, double radius);

// The pixel that holds the centre of the star that a click on `clicked` points at, or `clicked`
// when no star stands out of the noise within `radius` picture pixels.
QPoint snap_to_star(const Picture& picture, QPoint clicked, double radius);

}  // namespace tovra
