#include "imaging/star_detection.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

#include "imaging/binned_brightness.h"
#include "imaging/brightness.h"
#include "imaging/star_regions.h"

namespace tovra {

namespace {

struct Candidate {
  int x, y;  // cell
  float excess;
};

// Whether cell (x, y) is brighter than the cells before it and at least as bright as those after
// it, so that a flat top gives one peak; cells with no data count as dark.
bool is_peak(const BinnedBrightness& cells, int x, int y) {
  const float v = cells.at(x, y);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if ((!dx && !dy) || nx < 0 || ny < 0 || nx >= cells.width || ny >= cells.height) continue;
      const float n = cells.at(nx, ny);
      const bool before = dy < 0 || (dy == 0 && dx < 0);
      if (before ? n >= v : n > v) return false;
    }
  return true;
}

std::vector<Candidate> peaks(const BinnedBrightness& cells, const SkyMesh& sky) {
  const std::vector<float> floors = sky.tile_floors(star_detection_sigmas);
  std::vector<Candidate> found;
  for (int y = 0; y < cells.height; ++y)
    for (int x = 0; x < cells.width; ++x) {
      const float v = cells.at(x, y);
      if (!(v >= floors[sky.tile_of(x, y)]) || !is_peak(cells, x, y)) continue;
      const SkyLevel s = sky.at(x, y);
      if (v - s.background >= star_detection_sigmas * s.sigma)
        found.push_back({x, y, float(v - s.background)});
    }
  std::sort(found.begin(), found.end(),
            [](const Candidate& a, const Candidate& b) { return a.excess > b.excess; });
  return found;
}

bool measured_already(const std::vector<Star>& stars, const Star& star) {
  return std::any_of(stars.begin(), stars.end(),
                     [&](const Star& s) { return QLineF(s.centre, star.centre).length() < 2; });
}

}  // namespace

int detection_bin(QSize size) {
  constexpr int cells = 1600;
  return std::max(1, (std::max(size.width(), size.height()) + cells - 1) / cells);
}

std::vector<Star> detect_stars(const Picture& picture, int count, int bin) {
  const BinnedBrightness cells = bin_brightness(picture, bin);
  const SkyMesh sky(cells, brightness_step(picture) / bin);
  const std::vector<Candidate> candidates = peaks(cells, sky);
  const QSize size = brightness_size(picture);
  std::vector<Star> stars;
  // Hot pixels also make peaks of the reduced copy, so more candidates are measured than stars
  // wanted, though not without end on a picture full of them.
  const size_t attempts = std::min(candidates.size(), size_t(count) * 8);
  for (size_t i = 0; i < attempts && int(stars.size()) < count; ++i) {
    // The middle of the cell's pixels; a last cell of a row or column may be cut short.
    const QPointF centre(
        (std::min((candidates[i].x + 1) * bin, size.width()) + candidates[i].x * bin) / 2.0,
        (std::min((candidates[i].y + 1) * bin, size.height()) + candidates[i].y * bin) / 2.0);
    const auto star = find_star(picture, centre, bin + 1.0);
    if (star && !measured_already(stars, *star)) stars.push_back(*star);
  }
  std::sort(stars.begin(), stars.end(), [](const Star& a, const Star& b) { return a.flux > b.flux; });
  return stars;
}

}  // namespace tovra
