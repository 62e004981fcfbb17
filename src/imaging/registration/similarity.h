#pragma once
// The place of one image of a set in the reference image's pixel grid: a similarity transform
// (shift, rotation of any angle, scale) between continuous pixel coordinates.  Pixel (x, y) covers
// [x, x + 1) x [y, y + 1), x from the left and y from the top, so its centre is (x + 0.5, y + 0.5).

#include <QPointF>
#include <QTransform>
#include <cmath>

namespace tovra {

// other = [a -b; b a] * reference + (tx, ty): a rotation by atan2(b, a) (from +x towards +y, that
// is clockwise on the screen) and a scale of hypot(a, b), then a shift.
struct Similarity {
  double a = 1, b = 0, tx = 0, ty = 0;

  static Similarity shift(QPointF by) { return {1, 0, by.x(), by.y()}; }
  // The transform that turns by `degrees` and scales by `scale` about `from`, which lands on `to`.
  static Similarity about(QPointF from, QPointF to, double degrees, double scale) {
    const double r = degrees * M_PI / 180;
    const double a = scale * std::cos(r), b = scale * std::sin(r);
    return {a, b, to.x() - (a * from.x() - b * from.y()), to.y() - (b * from.x() + a * from.y())};
  }

  QPointF map(QPointF p) const { return {a * p.x() - b * p.y() + tx, b * p.x() + a * p.y() + ty}; }
  double degrees() const { return std::atan2(b, a) * 180 / M_PI; }
  double scale() const { return std::hypot(a, b); }
  Similarity inverted() const {
    const double d = a * a + b * b;
    const double ia = a / d, ib = -b / d;
    return {ia, ib, -(ia * tx - ib * ty), -(ib * tx + ia * ty)};
  }
  // This transform after `first`: p -> this(first(p)).
  Similarity after(const Similarity& first) const {
    return {a * first.a - b * first.b, b * first.a + a * first.b, a * first.tx - b * first.ty + tx,
            b * first.tx + a * first.ty + ty};
  }
};

}  // namespace tovra
