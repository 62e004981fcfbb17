#include "imaging/star_centroid.h"

#include <QLineF>
#include <cmath>

#include "imaging/brightness.h"
#include "imaging/picture.h"
#include "imaging/sky_level.h"
#include "imaging/star_regions.h"

namespace tovra {

namespace {

// The sky level from the band of pixels along the window's edges, away from the star at its middle;
// from the whole window when the band is too thin to measure (a window squeezed into a corner).
SkyLevel sky_around(const BrightnessWindow& window, double least_sigma) {
  constexpr int band = 3;
  const int width = window.area.width(), height = window.area.height();
  std::vector<float> ring;
  for (int y = 0; y < height; ++y) {
    const float* row = window.values.data() + size_t(y) * width;
    if (y < band || y >= height - band) {
      ring.insert(ring.end(), row, row + width);
    } else {
      ring.insert(ring.end(), row, row + std::min(band, width));
      ring.insert(ring.end(), row + std::max(band, width - band), row + width);
    }
  }
  if (ring.size() < 32) ring = window.values;
  return robust_sky(ring, least_sigma);
}

// The star nearest `near` within `radius`, else the one under `near`; -1 when there is none.
int chosen_star(const BrightnessWindow& window, const StarSegmentation& found, QPointF near, double radius) {
  int chosen = -1;
  double nearest = radius;
  for (int i = 0; i < int(found.stars.size()); ++i) {
    const double distance = QLineF(found.stars[i].centre, near).length();
    if (distance <= nearest) chosen = i, nearest = distance;
  }
  if (chosen >= 0) return chosen;
  return found.star_at(window, QPoint(int(std::floor(near.x())), int(std::floor(near.y()))));
}

}  // namespace

std::optional<Star> find_star(const Picture& picture, QPointF near, double radius) {
  const QRect bounds(QPoint(0, 0), brightness_size(picture));
  const QPoint pixel(int(std::floor(near.x())), int(std::floor(near.y())));
  if (!bounds.contains(pixel)) return std::nullopt;
  const int reach = int(std::ceil(std::max(radius, 0.0)));
  // The window reaches beyond the radius so that a star near its edge is measured whole; a star
  // that still reaches the window's edge is measured again in a larger window.
  constexpr int widenings = 3;
  int margin = 16;
  for (int attempt = 0;; ++attempt, margin *= 2) {
    const int half = reach + margin;
    const BrightnessWindow window =
        read_window(picture, QRect(pixel - QPoint(half, half), QSize(2 * half + 1, 2 * half + 1)));
    const SkyLevel sky = sky_around(window, brightness_step(picture));
    const StarSegmentation found = segment_stars(window, sky, bounds);
    const int chosen = chosen_star(window, found, near, radius);
    if (chosen < 0) return std::nullopt;
    const StarRegion& star = found.stars[chosen];
    if (!star.cut_by_window || attempt == widenings)
      return Star{star_centre(window, found, chosen, sky), star.flux, star.peak};
  }
}

std::optional<QPointF> star_centroid(const Picture& picture, QPoint clicked, double radius) {
  if (auto star = find_star(picture, QPointF(clicked) + QPointF(0.5, 0.5), radius)) return star->centre;
  return std::nullopt;
}

QPoint snap_to_star(const Picture& picture, QPoint clicked, double radius) {
  if (auto centre = star_centroid(picture, clicked, radius))
    return QPoint(int(std::floor(centre->x())), int(std::floor(centre->y())));
  return clicked;
}

}  // namespace tovra
