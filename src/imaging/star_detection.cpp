#include "imaging/star_detection.h"

#include <QLineF>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "imaging/binned_brightness.h"
#include "imaging/brightness.h"
#include "imaging/star_regions.h"

namespace tovra {

namespace {

struct Candidate {
  int x, y;  // cell
  float excess;
};

// Three successive rows of cells around the row being searched; rows beyond the picture have no data.
class RowsAround {
 public:
  explicit RowsAround(BinnedReader& cells) : cells_(cells), width_(cells.size().width()) {
    for (auto& row : rows_) row.assign(width_, std::numeric_limits<float>::quiet_NaN());
    if (cells.size().height() > 0) cells.read_row(0, rows_[2].data());
  }
  // Moves on to row `y`, having been at row y - 1.
  void advance(int y) {
    std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
    if (y + 1 < cells_.size().height())
      cells_.read_row(y + 1, rows_[2].data());
    else
      std::fill(rows_[2].begin(), rows_[2].end(), std::numeric_limits<float>::quiet_NaN());
  }
  float at(int x, int dy) const {
    return x < 0 || x >= width_ ? std::numeric_limits<float>::quiet_NaN() : rows_[dy + 1][x];
  }

 private:
  BinnedReader& cells_;
  int width_;
  std::array<std::vector<float>, 3> rows_;
};

// Whether cell x of the middle row is brighter than the cells before it and at least as bright as
// those after it, so that a flat top gives one peak; cells with no data count as dark.
bool is_peak(const RowsAround& rows, int x) {
  const float v = rows.at(x, 0);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      if (!dx && !dy) continue;
      const float n = rows.at(x + dx, dy);
      const bool before = dy < 0 || (dy == 0 && dx < 0);
      if (before ? n >= v : n > v) return false;
    }
  return true;
}

std::vector<Candidate> peaks(BinnedReader& cells, const SkyMesh& sky) {
  const std::vector<float> floors = sky.tile_floors(star_detection_sigmas);
  std::vector<Candidate> found;
  RowsAround rows(cells);
  for (int y = 0; y < cells.size().height(); ++y) {
    rows.advance(y);
    for (int x = 0; x < cells.size().width(); ++x) {
      const float v = rows.at(x, 0);
      if (!(v >= floors[sky.tile_of(x, y)]) || !is_peak(rows, x)) continue;
      const SkyLevel s = sky.at(x, y);
      if (v - s.background >= star_detection_sigmas * s.sigma)
        found.push_back({x, y, float(v - s.background)});
    }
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
  BinnedReader cells(picture, bin);
  const SkyMesh sky(cells, brightness_step(picture) / cells.bin());
  const std::vector<Candidate> candidates = peaks(cells, sky);
  bin = cells.bin();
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
