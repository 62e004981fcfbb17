#include "imaging/registration/pattern_match.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <utility>

namespace tovra {

namespace {

// Points are complex numbers x + iy: a similarity is then p -> m * p + t, its turn and scale being
// those of m, which keeps the fitting short.
using Point = std::complex<double>;

// What a transform needs to be believed: this many agreeing pairs (and so lists of this many stars
// at least) and this share of the shorter list; and twice the pairs of any other transform.  A
// transform suggested by chance rarely brings more than the three stars of its triangle together,
// so a tenth of the list is share enough, and images that overlap by a sixth of their area match.
constexpr int least_pairs = 5;
constexpr double least_share = 0.1;
constexpr int margin_factor = 2;
// How far beyond the scale tolerance a refined transform may go: a scale at the tolerance's edge
// is measured slightly on either side of it.
constexpr double scale_slack = 0.002;
// Triangles are made of every three of this many of the brightest stars of each list, which
// leaves room for stars missing from one list and for brightness orders that differ.
constexpr int triangle_stars = 30;
// A triangle whose longest side is shorter than this many pair tolerances says too little about
// the turn; a shape is never compared more loosely than this (the widest tolerance on the shape).
constexpr double shortest_side = 5;
constexpr double widest_shape_tolerance = 0.02;
// Each transform that a pair of triangles suggests is first judged by how many of this many of the
// brightest reference stars it brings onto another star; the best of them are refined, and at
// most this many distinct transforms (and this many refinements in all) are examined.
constexpr int counted_stars = 60;
constexpr int examined_transforms = 6;
constexpr int most_refinements = 40;
// How often a transform is refined by pairing the stars anew, and how far from the fit (in root
// mean squares of the residuals, but never closer than this share of the pair tolerance) a pair
// may lie before it is set aside as a star that moved or a chance neighbour.
constexpr int refinement_rounds = 5;
constexpr double outlier_rms = 3;
constexpr double least_outlier_share = 0.25;

struct Transform {
  Point m{1, 0}, t{0, 0};
  Point operator()(Point p) const { return m * p + t; }
};

Point point_of(const Star& s) {
  return {s.centre.x(), s.centre.y()};
}

// The plain forms of |a - b| and a / b, several times quicker than std::abs (which guards against
// overflow through hypot) and the complex division (which guards against infinities); star
// coordinates need neither guard.
double distance(Point a, Point b) {
  return std::sqrt(std::norm(a - b));
}
Point quotient(Point a, Point b) {
  return a * std::conj(b) / std::norm(b);
}

// The similarity that carries the `from` points of `pairs` onto their `to` points with the least
// sum of squared distances: about the centroids, m = sum(conj(p) q) / sum(|p|^2).
Transform fit(const std::vector<Point>& from, const std::vector<Point>& to,
              const std::vector<std::pair<int, int>>& pairs) {
  Point from_mean, to_mean;
  for (const auto& [i, j] : pairs) from_mean += from[i], to_mean += to[j];
  from_mean /= double(pairs.size());
  to_mean /= double(pairs.size());
  Point cross;
  double norm = 0;
  for (const auto& [i, j] : pairs) {
    const Point p = from[i] - from_mean;
    cross += std::conj(p) * (to[j] - to_mean);
    norm += std::norm(p);
  }
  Transform result;
  if (norm > 0) result.m = cross / norm;
  result.t = to_mean - result.m * from_mean;
  return result;
}

// The points of one list sorted into square cells, for finding the one nearest a place.
class Grid {
 public:
  Grid(const std::vector<Point>& points, double reach) : points_(points), reach_(reach) {
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (Point p : points) {
      left = std::min(left, p.real()), right = std::max(right, p.real());
      top = std::min(top, p.imag()), bottom = std::max(bottom, p.imag());
    }
    // About one point per cell, and cells no narrower than the reach so that a look covers at
    // most three by three of them; points along a line make no more cells than points.
    const double width = right - left, height = bottom - top;
    const double n = double(points.size());
    cell_ = std::max({reach, std::sqrt(width * height / n), (width + height) / (2 * n), 1e-9});
    origin_ = {left, top};
    columns_ = int(width / cell_) + 1;
    rows_ = int(height / cell_) + 1;
    start_.assign(size_t(columns_) * rows_ + 1, 0);
    std::vector<int> cells(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      cells[i] = cell_of(points[i]);
      ++start_[cells[i] + 1];
    }
    for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    members_.resize(points.size());
    std::vector<int> filled(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < points.size(); ++i) members_[filled[cells[i]]++] = int(i);
  }

  // The index of the point nearest `p` within the reach, or -1.
  int nearest(Point p, double* distance = nullptr) const {
    const int x0 = std::max(0, column((p.real() - reach_))),
              x1 = std::min(columns_ - 1, column(p.real() + reach_));
    const int y0 = std::max(0, row(p.imag() - reach_)), y1 = std::min(rows_ - 1, row(p.imag() + reach_));
    int found = -1;
    double best = reach_ * reach_;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const int c = y * columns_ + x;
        for (int k = start_[c]; k < start_[c + 1]; ++k) {
          const double d = std::norm(points_[members_[k]] - p);
          if (d <= best) best = d, found = members_[k];
        }
      }
    if (distance) *distance = std::sqrt(best);
    return found;
  }

 private:
  // Cells of places far outside are clamped to -1 or the count, which no loop visits.
  int column(double x) const { return int(std::clamp((x - origin_.real()) / cell_, -1.0, double(columns_))); }
  int row(double y) const { return int(std::clamp((y - origin_.imag()) / cell_, -1.0, double(rows_))); }
  int cell_of(Point p) const { return row(p.imag()) * columns_ + column(p.real()); }

  const std::vector<Point>& points_;
  double reach_;
  double cell_ = 1;
  Point origin_;
  int columns_ = 1, rows_ = 1;
  std::vector<int> start_;    // the first member of each cell, and the end of the last
  std::vector<int> members_;  // the point indices, cell by cell
};

// Three stars named by their sides: the longest side joins `corners` 0 and 1, the shortest joins
// 0 and 2.  The shape (corner 2 - corner 0) / (corner 1 - corner 0) does not change with a shift,
// turn or scale, and a mirror image would conjugate it.
struct Triangle {
  std::array<int, 3> corners;
  Point shape;
  double longest;
};

// The triangles of every three of the first `count` points whose longest side is at least
// `least_side`.  With an `ambiguity` above zero, a triangle whose sides differ by less than it is
// also given under each naming those sides allow, since the other list may order them otherwise.
std::vector<Triangle> triangles(const std::vector<Point>& points, int count, double least_side,
                                double ambiguity) {
  static constexpr std::array<std::array<int, 3>, 6> namings{
      {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
  const int n = std::min(count, int(points.size()));
  std::vector<double> distances(size_t(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) distances[size_t(i) * n + j] = distance(points[i], points[j]);
  const auto apart = [&](int i, int j) { return distances[size_t(i) * n + j]; };
  std::vector<Triangle> found;
  found.reserve(size_t(n) * (n - 1) * (n - 2) / 6 * (ambiguity > 0 ? 2 : 1));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int k = j + 1; k < n; ++k) {
        const std::array<int, 3> star{i, j, k};
        const std::array<Point, 3> p{points[i], points[j], points[k]};
        // The side opposite each corner.
        const std::array<double, 3> side{apart(j, k), apart(i, k), apart(i, j)};
        if (std::max({side[0], side[1], side[2]}) < least_side) continue;
        // A naming lists the corners opposite the longest, middle and shortest sides.
        const auto add = [&](int longest, int middle, int shortest) {
          found.push_back({{star[middle], star[shortest], star[longest]},
                           quotient(p[longest] - p[middle], p[shortest] - p[middle]),
                           side[longest]});
        };
        if (ambiguity == 0) {
          std::array<int, 3> order{0, 1, 2};
          std::sort(order.begin(), order.end(), [&](int a, int b) { return side[a] > side[b]; });
          add(order[0], order[1], order[2]);
          continue;
        }
        for (const auto& [longest, middle, shortest] : namings)
          if (side[longest] >= side[middle] - ambiguity && side[middle] >= side[shortest] - ambiguity &&
              side[longest] >= side[shortest] - ambiguity)
            add(longest, middle, shortest);
      }
  return found;
}

// A transform suggested by a pair of triangles, with the star pairs that suggested it and how many
// of the brightest reference stars it brings onto another star.
struct Suggestion {
  Transform transform;
  std::array<int, 3> reference, other;
  int score = 0;
};

// A transform refined over all the star pairs it explains.
struct Refined {
  Transform transform;
  int pairs = 0;
  double rms = 0;
};

class Matcher {
 public:
  Matcher(const std::vector<Star>& reference, const std::vector<Star>& other,
          const PatternMatchOptions& options)
      : options_(options),
        reference_(points(reference)),
        other_(points(other)),
        grid_(other_, options.pair_tolerance) {
    for (Point p : reference_) {
      corners_[0] = {std::min(corners_[0].real(), p.real()), std::min(corners_[0].imag(), p.imag())};
      corners_[1] = {std::max(corners_[1].real(), p.real()), std::min(corners_[1].imag(), p.imag())};
      corners_[2] = {std::min(corners_[2].real(), p.real()), std::max(corners_[2].imag(), p.imag())};
      corners_[3] = {std::max(corners_[3].real(), p.real()), std::max(corners_[3].imag(), p.imag())};
    }
  }

  PatternMatch match() {
    std::vector<Suggestion> suggestions = suggest();
    for (Suggestion& s : suggestions) s.score = count(s.transform);
    std::stable_sort(suggestions.begin(), suggestions.end(),
                     [](const Suggestion& a, const Suggestion& b) { return a.score > b.score; });
    // The best suggestions become distinct transforms; a suggestion that one of them already
    // explains adds nothing, and one that refines into one of them is the same transform.
    std::vector<Refined> found;
    int refinements = 0;
    for (const Suggestion& s : suggestions) {
      if (int(found.size()) == examined_transforms || refinements == most_refinements) break;
      if (std::any_of(found.begin(), found.end(), [&](const Refined& r) { return explains(r.transform, s); }))
        continue;
      ++refinements;
      const Refined r = refine(s.transform);
      if (std::abs(std::abs(r.transform.m) - 1) > options_.scale_tolerance + scale_slack) continue;
      if (std::any_of(found.begin(), found.end(),
                      [&](const Refined& f) { return same(f.transform, r.transform); }))
        continue;
      found.push_back(r);
    }
    PatternMatch result;
    if (found.empty()) return result;
    std::stable_sort(found.begin(), found.end(),
                     [](const Refined& a, const Refined& b) { return a.pairs > b.pairs; });
    const Refined& best = found.front();
    const int second = found.size() > 1 ? found[1].pairs : 0;
    const double shorter = double(std::min(reference_.size(), other_.size()));
    result.pairs = best.pairs;
    result.rms = best.rms;
    if (best.pairs < least_pairs || best.pairs < least_share * shorter || best.pairs < margin_factor * second)
      return result;
    result.outcome = PatternMatch::Outcome::matched;
    result.transform = {best.transform.m.real(), best.transform.m.imag(), best.transform.t.real(),
                        best.transform.t.imag()};
    return result;
  }

 private:
  static std::vector<Point> points(const std::vector<Star>& stars) {
    std::vector<Point> result;
    result.reserve(stars.size());
    for (const Star& s : stars) result.push_back(point_of(s));
    return result;
  }

  // The transforms that pairs of triangles of the same shape suggest, at a scale within the
  // tolerance.  A shape's error grows as the positions' errors over the longest side.
  std::vector<Suggestion> suggest() const {
    const double tolerance = options_.pair_tolerance;
    const double least_side = shortest_side * tolerance;
    const std::vector<Triangle> from = triangles(reference_, triangle_stars, least_side, 0);
    std::vector<Triangle> to = triangles(other_, triangle_stars, least_side, 2 * tolerance);
    std::sort(to.begin(), to.end(),
              [](const Triangle& a, const Triangle& b) { return a.shape.real() < b.shape.real(); });
    std::vector<Suggestion> found;
    std::vector<Point> ends(3), starts(3);
    static const std::vector<std::pair<int, int>> corner_pairs{{0, 0}, {1, 1}, {2, 2}};
    for (const Triangle& r : from) {
      const double slack = 2 * tolerance / r.longest;
      const double shape_tolerance = std::min(slack, widest_shape_tolerance);
      const double least_scale = (1 - options_.scale_tolerance - slack) * r.longest;
      const double most_scale = (1 + options_.scale_tolerance + slack) * r.longest;
      auto o = std::lower_bound(to.begin(), to.end(), r.shape.real() - shape_tolerance,
                                [](const Triangle& t, double x) { return t.shape.real() < x; });
      for (; o != to.end() && o->shape.real() <= r.shape.real() + shape_tolerance; ++o) {
        if (std::norm(o->shape - r.shape) > shape_tolerance * shape_tolerance || o->longest < least_scale ||
            o->longest > most_scale)
          continue;
        for (int c = 0; c < 3; ++c) starts[c] = reference_[r.corners[c]], ends[c] = other_[o->corners[c]];
        found.push_back({fit(starts, ends, corner_pairs), r.corners, o->corners});
      }
    }
    return found;
  }

  // How many of the brightest reference stars the transform brings near another star.
  int count(const Transform& transform) const {
    const int n = std::min(counted_stars, int(reference_.size()));
    int agreeing = 0;
    for (int i = 0; i < n; ++i) agreeing += grid_.nearest(transform(reference_[i])) >= 0;
    return agreeing;
  }

  bool explains(const Transform& transform, const Suggestion& s) const {
    for (int c = 0; c < 3; ++c)
      if (distance(transform(reference_[s.reference[c]]), other_[s.other[c]]) > options_.pair_tolerance)
        return false;
    return true;
  }

  // Whether two transforms place the reference stars' area within the pair tolerance of each other.
  bool same(const Transform& a, const Transform& b) const {
    return std::all_of(corners_.begin(), corners_.end(),
                       [&](Point p) { return distance(a(p), b(p)) <= options_.pair_tolerance; });
  }

  // Each reference star with the nearest other star within the tolerance of its place under the
  // transform; an other star claimed by several keeps the nearest of them.
  std::vector<std::pair<int, int>> pair_up(const Transform& transform) const {
    std::vector<int> partner(other_.size(), -1);
    std::vector<double> distance(other_.size());
    for (int i = 0; i < int(reference_.size()); ++i) {
      double d;
      const int j = grid_.nearest(transform(reference_[i]), &d);
      if (j >= 0 && (partner[j] < 0 || d < distance[j])) partner[j] = i, distance[j] = d;
    }
    std::vector<std::pair<int, int>> pairs;
    for (int j = 0; j < int(other_.size()); ++j)
      if (partner[j] >= 0) pairs.push_back({partner[j], j});
    return pairs;
  }

  // The transform fitted over the pairs it makes, again and again, setting aside the pairs that lie
  // far from the fit of the others.
  Refined refine(Transform transform) const {
    Refined result{transform};
    std::vector<std::pair<int, int>> previous;
    for (int round = 0; round < refinement_rounds; ++round) {
      std::vector<std::pair<int, int>> pairs = pair_up(transform);
      if (pairs.size() < 2) break;
      if (pairs == previous) break;
      previous = pairs;
      transform = fit(reference_, other_, pairs);
      const auto residual = [&](std::pair<int, int> p) {
        return distance(transform(reference_[p.first]), other_[p.second]);
      };
      const auto rms_of = [&](const std::vector<std::pair<int, int>>& of) {
        double sum = 0;
        for (const auto& p : of) sum += std::pow(residual(p), 2);
        return std::sqrt(sum / double(of.size()));
      };
      const double limit =
          std::max(outlier_rms * rms_of(pairs), least_outlier_share * options_.pair_tolerance);
      std::vector<std::pair<int, int>> kept;
      for (const auto& p : pairs)
        if (residual(p) <= limit) kept.push_back(p);
      if (kept.size() >= 2 && kept.size() < pairs.size()) transform = fit(reference_, other_, kept);
      if (kept.size() < 2) kept = pairs;
      result = {transform, int(kept.size()), rms_of(kept)};
    }
    return result;
  }

  const PatternMatchOptions& options_;
  const std::vector<Point> reference_, other_;
  const Grid grid_;
  std::array<Point, 4> corners_{Point(INFINITY, INFINITY), Point(-INFINITY, INFINITY),
                                Point(INFINITY, -INFINITY), Point(-INFINITY, -INFINITY)};
};

}  // namespace

PatternMatch match_star_patterns(const std::vector<Star>& reference, const std::vector<Star>& other,
                                 const PatternMatchOptions& options) {
  if (int(reference.size()) < least_pairs || int(other.size()) < least_pairs) {
    PatternMatch result;
    result.outcome = PatternMatch::Outcome::too_few_stars;
    return result;
  }
  return Matcher(reference, other, options).match();
}

}  // namespace tovra
