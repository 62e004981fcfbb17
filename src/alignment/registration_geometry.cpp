#include "alignment/registration_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using tovra::PixelMap;
using tovra::Similarity;

// How close to a whole pixel a place must be to be taken as one.
constexpr double whole_pixel = 1e-3;
// The turn and scale the whole-pixel rounding may drop: their effect at the far corner of the
// picture, in pixels.
constexpr double whole_turn_pixels = 0.5;
// A registration this close to whole pixels everywhere in the picture is cut without resampling
// even with sub-pixel registration: it lies within what the star patterns can tell, and a
// resampling would only soften the picture.
constexpr double negligible_pixels = 0.02;

Similarity turn_and_scale(const Registration& r) {
  return Similarity::about({0, 0}, {0, 0}, r.degrees, r.scale);
}

// The linear part of the record's placement against the first record's: M_entry * M_first^-1.
Similarity relative_turn(const PlacedEntry& first, const PlacedEntry& entry) {
  const Similarity own = turn_and_scale(*entry.registration);
  if (!first.registration) return own;
  return own.after(turn_and_scale(*first.registration).inverted());
}

QPointF sub_pixel_point(const PlacedEntry& entry) {
  return entry.registration ? entry.registration->point : QPointF(entry.pixel) + QPointF(0.5, 0.5);
}

// Rounds a nearly upright (or upside-down) turn to exactly that, when the difference would move no
// pixel of the picture by half a pixel.
std::optional<Similarity> whole_turn(const Similarity& turn, QSize size, double pixels = whole_turn_pixels) {
  const double reach = std::hypot(double(size.width()), double(size.height()));
  for (const double sign : {1.0, -1.0}) {
    const double da = turn.a - sign, db = turn.b;
    if (std::hypot(da, db) * reach < pixels) return Similarity{sign, 0, 0, 0};
  }
  return std::nullopt;
}

}  // namespace

PixelMap cut_map(const PlacedEntry& first, const PlacedEntry& entry, const CropExtents& extents,
                 bool subpixel) {
  // The first record's pixel of the cut's left and top edges.
  const QPointF corner(double(first.pixel.x()) - extents.left, double(first.pixel.y()) - extents.top);
  if (!entry.registration)
    return {1, 0, 0, 1, double(entry.pixel.x()) - extents.left, double(entry.pixel.y()) - extents.top};
  // p = F + M (c + corner - F_first), with M the turn from the first record's grid to the entry's.
  Similarity turn = relative_turn(first, entry);
  const QPointF first_point = sub_pixel_point(first);
  QPointF offset = entry.registration->point - turn.map(first_point - corner);
  if (const auto whole = whole_turn(turn, entry.size, subpixel ? negligible_pixels : whole_turn_pixels)) {
    // p = t + M (c + corner) with t a whole number of pixels.
    const QPointF t = entry.registration->point - whole->map(first_point);
    const QPointF rounded(std::round(t.x()), std::round(t.y()));
    const bool near = std::abs(t.x() - rounded.x()) < negligible_pixels &&
                      std::abs(t.y() - rounded.y()) < negligible_pixels;
    if (!subpixel || near) {
      turn = *whole;
      offset = rounded + turn.map(corner);
    }
  }
  return {turn.a, -turn.b, turn.b, turn.a, offset.x(), offset.y()};
}

bool moves_whole_pixels(const PixelMap& map) {
  const bool upright = map.m11 == 1 && map.m22 == 1;
  const bool turned = map.m11 == -1 && map.m22 == -1;
  if (map.m12 != 0 || map.m21 != 0 || !(upright || turned)) return false;
  // The centre (0.5, 0.5) of the first cut pixel lands on a pixel's centre.
  const double x = map.m11 * 0.5 + map.dx - 0.5, y = map.m22 * 0.5 + map.dy - 0.5;
  return std::abs(x - std::round(x)) < whole_pixel && std::abs(y - std::round(y)) < whole_pixel;
}

Similarity as_similarity(const PixelMap& map) {
  return {map.m11, map.m21, map.dx, map.dy};
}

CropExtents registered_extents(const std::vector<PlacedEntry>& chain, bool subpixel) {
  const PlacedEntry& first = chain.front();
  // Every picture, carried into the first record's grid with the cut's corner at the point's pixel,
  // covers a convex quadrilateral there; the cut must lie inside all of them.  In these coordinates
  // (u, v) the point's pixel covers [0, 1) x [0, 1).
  struct Quad {
    QPointF corner[4];
  };
  std::vector<Quad> quads;
  double top = -std::numeric_limits<double>::infinity(), bottom = -top;
  for (const PlacedEntry& e : chain) {
    const Similarity to_picture = as_similarity(cut_map(first, e, CropExtents{}, subpixel));
    const Similarity from_picture = to_picture.inverted();
    Quad q;
    const QPointF corners[4] = {{0, 0},
                                {double(e.size.width()), 0},
                                {double(e.size.width()), double(e.size.height())},
                                {0, double(e.size.height())}};
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (int i = 0; i < 4; ++i) {
      q.corner[i] = from_picture.map(corners[i]);
      low = std::min(low, q.corner[i].y());
      high = std::max(high, q.corner[i].y());
    }
    top = std::max(top, low);
    bottom = std::min(bottom, high);
    quads.push_back(q);
  }
  const int first_row = int(std::ceil(top - 1e-9)), last_row = int(std::floor(bottom + 1e-9));
  if (first_row > 0 || last_row < 1) return {};
  // The span of u that every quadrilateral covers along the line v = `row`.
  const int rows = last_row - first_row + 1;
  std::vector<double> left(size_t(rows), -std::numeric_limits<double>::infinity());
  std::vector<double> right(size_t(rows), std::numeric_limits<double>::infinity());
  for (int r = 0; r < rows; ++r) {
    for (const Quad& q : quads) {
      // A line that meets the quadrilateral only within rounding meets its edge.
      double v = first_row + r, top_y = q.corner[0].y(), bottom_y = top_y;
      for (const QPointF& c : q.corner) top_y = std::min(top_y, c.y()), bottom_y = std::max(bottom_y, c.y());
      v = std::clamp(v, top_y, bottom_y);
      double low = std::numeric_limits<double>::infinity(), high = -low;
      for (int i = 0; i < 4; ++i) {
        const QPointF a = q.corner[i], b = q.corner[(i + 1) % 4];
        constexpr double level = 1e-7;  // an edge this close to level is taken as level
        if (std::min(a.y(), b.y()) > v + level || std::max(a.y(), b.y()) < v - level) continue;
        if (std::abs(a.y() - b.y()) < level) {
          low = std::min({low, a.x(), b.x()});
          high = std::max({high, a.x(), b.x()});
          continue;
        }
        const double along = std::clamp((v - a.y()) / (b.y() - a.y()), 0.0, 1.0);
        const double x = a.x() + (b.x() - a.x()) * along;
        low = std::min(low, x);
        high = std::max(high, x);
      }
      left[size_t(r)] = std::max(left[size_t(r)], low - 1e-9);
      right[size_t(r)] = std::min(right[size_t(r)], high + 1e-9);
    }
  }
  // A rectangle between lines t and b lies inside a convex region when its edges do along both
  // lines, so each pair of lines is tried; the point's pixel [0, 1) x [0, 1) must stay inside.
  const int point_row = -first_row;
  CropExtents best;
  qint64 best_area = 0;
  for (int t = 0; t <= point_row; ++t)
    for (int b = point_row + 1; b < rows; ++b) {
      const int u0 = int(std::ceil(std::max(left[size_t(t)], left[size_t(b)])));
      const int u1 = int(std::floor(std::min(right[size_t(t)], right[size_t(b)])));
      if (u0 > 0 || u1 < 1) continue;
      const qint64 area = qint64(u1 - u0) * (b - t);
      if (area > best_area) {
        best_area = area;
        best = {-u0, u1, point_row - t, b - point_row};
      }
    }
  return best;
}
