#include "imaging/star_regions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovra {

namespace {

// Groups of pixels as a forest: each group's root is its brightest pixel, which started it.
class Groups {
 public:
  explicit Groups(size_t pixels) : parent_(pixels, -1) {}
  bool seen(int p) const { return parent_[p] >= 0; }
  void start(int p) { parent_[p] = p; }
  void attach(int p, int root) { parent_[p] = root; }
  std::vector<int> release() { return std::move(parent_); }
  int root(int p) {
    while (parent_[p] != p) p = parent_[p] = parent_[parent_[p]];
    return p;
  }

 private:
  std::vector<int> parent_;
};

// The pixels above `floor`, brightest first; of equal pixels the first in the window comes first,
// so that the flat top of a saturated star is one group.
std::vector<int> pixels_above(const std::vector<float>& values, float floor) {
  std::vector<int> order;
  for (int i = 0; i < int(values.size()); ++i)
    if (values[i] > floor) order.push_back(i);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return values[a] != values[b] ? values[a] > values[b] : a < b; });
  return order;
}

// Floods the pixels of `order` into groups: each pixel joins its brightest neighbouring group, and
// a neighbouring group whose peak does not rise far enough above this pixel joins it too.
void flood(const BrightnessWindow& window, SkyLevel sky, const std::vector<int>& order, Groups& groups) {
  const int width = window.area.width(), height = window.area.height();
  const auto& v = window.values;
  const auto brighter = [&](int a, int b) { return v[a] != v[b] ? v[a] > v[b] : a < b; };
  for (int p : order) {
    const int x = p % width, y = p / width;
    int roots[8], count = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if ((dx || dy) && nx >= 0 && ny >= 0 && nx < width && ny < height && groups.seen(ny * width + nx))
          roots[count++] = groups.root(ny * width + nx);
      }
    if (count == 0) {
      groups.start(p);
      continue;
    }
    const int top = *std::min_element(roots, roots + count, brighter);
    groups.attach(p, top);
    const double separation =
        std::max(star_separation_sigmas * sky.sigma, star_separation_share * (v[p] - sky.background));
    for (int i = 0; i < count; ++i)
      if (roots[i] != top && v[roots[i]] - v[p] < separation) groups.attach(roots[i], top);
  }
}

// A lone bright pixel: its four neighbours together hold less than a quarter of its excess, where
// even the sharpest star spreads half of it or more there.
bool is_lone_pixel(const BrightnessWindow& window, SkyLevel sky, QPoint peak) {
  double around = 0;
  for (QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
    const QPoint n = peak + step;
    if (!window.area.contains(n)) continue;
    if (const float value = window.at(n.x(), n.y()); !std::isnan(value)) around += value - sky.background;
  }
  return around < 0.25 * (window.at(peak.x(), peak.y()) - sky.background);
}

// Marks the stars that have a pixel beside a pixel of another star, across an edge or a corner.
void mark_crowded(const BrightnessWindow& window, StarSegmentation& found) {
  const int width = window.area.width(), height = window.area.height();
  const auto owner = [&](int x, int y) {
    return x < 0 || x >= width || y >= height ? -1 : found.owner[size_t(y) * width + x];
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int here = owner(x, y);
      if (here < 0) continue;
      for (int other : {owner(x + 1, y), owner(x - 1, y + 1), owner(x, y + 1), owner(x + 1, y + 1)})
        if (other >= 0 && other != here) found.stars[here].crowded = found.stars[other].crowded = true;
    }
}

struct Sums {
  double flux = 0, x = 0, y = 0;
  QRect bounds;
};

}  // namespace

int StarSegmentation::star_at(const BrightnessWindow& window, QPoint pixel) const {
  if (!window.area.contains(pixel)) return -1;
  return owner[size_t(pixel.y() - window.area.top()) * window.area.width() + pixel.x() - window.area.left()];
}

StarSegmentation segment_stars(const BrightnessWindow& window, SkyLevel sky, const QRect& picture) {
  const std::vector<int> order =
      pixels_above(window.values, float(sky.background + star_floor_sigmas * sky.sigma));
  Groups groups(window.values.size());
  flood(window, sky, order, groups);
  std::vector<int> roots(order.size());
  for (size_t i = 0; i < order.size(); ++i) roots[i] = groups.root(order[i]);

  // The groups' storage becomes the owners: a group's root is its brightest pixel, so it comes
  // first in `order`, and it is decided a star or not before the rest of its pixels follow it.
  StarSegmentation result;
  result.owner = groups.release();
  const int width = window.area.width();
  const QPoint origin = window.area.topLeft();
  std::vector<Sums> sums;
  for (size_t i = 0; i < order.size(); ++i) {
    const int p = order[i];
    if (p == roots[i]) {
      const double excess = window.values[p] - sky.background;
      result.owner[p] = -1;
      if (excess < star_detection_sigmas * sky.sigma ||
          is_lone_pixel(window, sky, origin + QPoint(p % width, p / width)))
        continue;
      result.owner[p] = int(result.stars.size());
      StarRegion region;
      region.peak = excess;
      result.stars.push_back(region);
      sums.push_back({});
    }
    const int star = result.owner[p] = result.owner[roots[i]];
    if (star < 0) continue;
    const double weight = window.values[p] - sky.background;
    const QPoint at = origin + QPoint(p % width, p / width);
    Sums& s = sums[star];
    s.flux += weight;
    s.x += weight * (at.x() + 0.5);
    s.y += weight * (at.y() + 0.5);
    s.bounds |= QRect(at, QSize(1, 1));
  }

  mark_crowded(window, result);
  const QRect inner = window.area.adjusted(1, 1, -1, -1);
  for (size_t i = 0; i < sums.size(); ++i) {
    StarRegion& star = result.stars[i];
    star.flux = sums[i].flux;
    star.centre = QPointF(sums[i].x / sums[i].flux, sums[i].y / sums[i].flux);
    // Reaching a window edge that the picture goes on beyond.
    const QRect& b = star.bounds = sums[i].bounds;
    star.cut_by_window = (b.left() < inner.left() && window.area.left() > picture.left()) ||
                         (b.top() < inner.top() && window.area.top() > picture.top()) ||
                         (b.right() > inner.right() && window.area.right() < picture.right()) ||
                         (b.bottom() > inner.bottom() && window.area.bottom() < picture.bottom());
  }
  return result;
}

QPointF star_centre(const BrightnessWindow& window, const StarSegmentation& found, int star, SkyLevel sky) {
  QPointF centre = found.stars[star].centre;
  if (!found.stars[star].crowded) return centre;
  // The circle stays within the star's pixels and a band around them.
  const QRect box = found.stars[star].bounds.adjusted(-2, -2, 2, 2) & window.area;
  const auto owner = [&](int x, int y) {
    return found.owner[size_t(y - window.area.top()) * window.area.width() + x - window.area.left()];
  };
  constexpr int rounds = 5;
  for (int round = 0; round < rounds; ++round) {
    const double to_edge = std::min({centre.x() - box.left(), box.right() + 1 - centre.x(),
                                     centre.y() - box.top(), box.bottom() + 1 - centre.y()});
    double radius2 = to_edge * to_edge;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x)
        if (const int o = owner(x, y); o >= 0 && o != star) {
          const QPointF d = QPointF(x + 0.5, y + 0.5) - centre;
          radius2 = std::min(radius2, QPointF::dotProduct(d, d));
        }
    double flux = 0;
    QPointF sum;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) {
        const QPointF at(x + 0.5, y + 0.5), d = at - centre;
        const float value = window.at(x, y);
        if (QPointF::dotProduct(d, d) >= radius2 || std::isnan(value)) continue;
        flux += value - sky.background;
        sum += (value - sky.background) * at;
      }
    if (flux <= 0) break;
    centre = sum / flux;
  }
  return centre;
}

}  // namespace tovra
