#include "imaging/star_matcher.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "imaging/brightness.h"
#include "imaging/star_detection.h"

namespace tovra {

namespace {

// How many of the brightest stars of each picture are paired; how far apart two stars may be and
// still be taken as one; and what a shift needs to be believed: this many agreeing pairs, this share
// of the shorter star list, and twice the pairs of any other shift.
constexpr int matched_stars = 100;
constexpr double pair_tolerance = 1.5;
constexpr int least_pairs = 6;
constexpr double least_share = 0.15;
constexpr int margin_factor = 2;
// Drift allowed along each axis, as a share of the reference's size: a quarter and some room.
constexpr double drift_share = 0.3;
// How far the shifted reference point may be from the star it snaps to.
constexpr double snap_radius = 2.5;

struct Agreement {
  QPointF shift;
  int pairs = 0;
};

// Pairs each reference star with the nearest unpaired other star within the tolerance of its
// shifted place; the mean of their differences is the refined shift.
Agreement pair_up(const std::vector<Star>& reference, const std::vector<Star>& other, QPointF shift) {
  std::vector<bool> taken(other.size(), false);
  Agreement result;
  QPointF sum;
  for (const Star& r : reference) {
    const QPointF expected = r.centre + shift;
    int nearest = -1;
    double distance = pair_tolerance;
    for (size_t i = 0; i < other.size(); ++i) {
      const double d = QLineF(other[i].centre, expected).length();
      if (!taken[i] && d <= distance) nearest = int(i), distance = d;
    }
    if (nearest < 0) continue;
    taken[nearest] = true;
    sum += other[nearest].centre - r.centre;
    ++result.pairs;
  }
  result.shift = result.pairs ? sum / result.pairs : shift;
  return result;
}

using Cell = std::pair<int, int>;

struct CellHash {
  size_t operator()(Cell c) const {
    return std::hash<long long>()((long long)c.first << 32 ^ unsigned(c.second));
  }
};

// The pixel cells of the differences between every pair within reach, with how many pairs fall
// into the three by three cells around each: the shifts worth examining, most voted first.
std::vector<std::pair<Cell, int>> vote(const std::vector<Star>& reference, const std::vector<Star>& other,
                                       QSizeF reach) {
  std::unordered_map<Cell, int, CellHash> votes;
  for (const Star& r : reference)
    for (const Star& o : other) {
      const QPointF d = o.centre - r.centre;
      if (std::abs(d.x()) <= reach.width() && std::abs(d.y()) <= reach.height())
        ++votes[{int(std::floor(d.x())), int(std::floor(d.y()))}];
    }
  std::vector<std::pair<Cell, int>> scored;
  for (const auto& [cell, count] : votes) {
    int around = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (auto it = votes.find({cell.first + dx, cell.second + dy}); it != votes.end())
          around += it->second;
    scored.push_back({cell, around});
  }
  std::sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return scored;
}

// The best-voted shifts, each refined by pairing, that lie apart from one another.
std::vector<Agreement> examine(const std::vector<Star>& reference, const std::vector<Star>& other,
                               QSizeF reach) {
  constexpr int examined = 6;
  constexpr double apart = 3;
  std::vector<Agreement> found;
  for (const auto& [cell, votes] : vote(reference, other, reach)) {
    if (int(found.size()) == examined) break;
    const QPointF start(cell.first + 0.5, cell.second + 0.5);
    if (std::any_of(found.begin(), found.end(),
                    [&](const Agreement& a) { return QLineF(a.shift, start).length() < apart; }))
      continue;
    Agreement a = pair_up(reference, other, start);
    a = pair_up(reference, other, a.shift);
    found.push_back(a);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.pairs > b.pairs; });
  return found;
}

}  // namespace

std::optional<QPointF> find_translation(const std::vector<Star>& reference, const std::vector<Star>& other,
                                        QSizeF reach) {
  const std::vector<Agreement> found = examine(reference, other, reach);
  if (found.empty()) return std::nullopt;
  const Agreement& best = found.front();
  int second = 0;
  for (size_t i = 1; i < found.size(); ++i)
    if (QLineF(found[i].shift, best.shift).length() > 2 * pair_tolerance)
      second = std::max(second, found[i].pairs);
  const double shorter = double(std::min(reference.size(), other.size()));
  if (best.pairs < least_pairs || best.pairs < least_share * shorter || best.pairs < margin_factor * second)
    return std::nullopt;
  return best.shift;
}

StarMatcher::StarMatcher(const Picture& reference)
    : reference_(reference),
      stars_(detect_stars(reference, matched_stars, detection_bin(brightness_size(reference)))) {}

std::optional<QPointF> StarMatcher::translation_to(const Picture& other) const {
  const QSize size = brightness_size(other);
  const std::vector<Star> stars = detect_stars(other, matched_stars, detection_bin(size));
  const QSizeF reach = QSizeF(brightness_size(reference_)) * drift_share;
  return find_translation(stars_, stars, reach);
}

std::optional<QPoint> StarMatcher::locate(const Picture& other, QPoint reference_point) const {
  const auto shift = translation_to(other);
  if (!shift) return std::nullopt;
  const QPointF from = star_centroid(reference_, reference_point, snap_radius)
                           .value_or(QPointF(reference_point) + QPointF(0.5, 0.5));
  const QPointF to = from + *shift;
  const QPoint pixel(int(std::floor(to.x())), int(std::floor(to.y())));
  if (!QRect(QPoint(0, 0), brightness_size(other)).contains(pixel)) return std::nullopt;
  return snap_to_star(other, pixel, snap_radius);
}

}  // namespace tovra
