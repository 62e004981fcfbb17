#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <cstdlib>

#include "drawing.h"

namespace draw {

namespace {

const QColor bar_colour(0xff, 0x00, 0x00);
const QColor ring_colour(0x80, 0x00, 0x00);

// A bar along an axis: `along` is the distance from the centre on the axis, `across` the distance
// from the axis.  The bar narrows to one pixel at its inner end, so it points at the centre.
bool on_bar(int along, int across, const ReticleShape& shape) {
  if (along < shape.bar_inner) return false;
  return across <= std::min(shape.bar_half_width, along - shape.bar_inner);
}

bool on_triangle(int along, int across, const ReticleShape& shape) {
  if (along < shape.triangle_tip || along > shape.triangle_base) return false;
  return across <= (along - shape.triangle_tip + 1) / 2;
}

// The ring is one pixel wide; its dots are spaced by angle, folded into one eighth of the circle so
// that the ring is as symmetric as the bars.
bool on_dotted_ring(int dx, int dy, const ReticleShape& shape) {
  const double radius = std::hypot(dx, dy);
  if (std::abs(radius - shape.ring_radius) > 0.5) return false;
  double angle = std::atan2(std::abs(dy), std::abs(dx));
  angle = std::min(angle, M_PI / 2 - angle);
  const int dot = int(std::lround(angle * shape.ring_radius / 1.25));
  return dot % 2 == 0;
}

}  // namespace

QImage reticle(const ReticleShape& shape) {
  QImage picture(shape.size, shape.size, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  const int centre = shape.size / 2;
  for (int y = 0; y < shape.size; ++y) {
    for (int x = 0; x < shape.size; ++x) {
      const int dx = x - centre, dy = y - centre;
      const int ax = std::abs(dx), ay = std::abs(dy);
      if (on_bar(ay, ax, shape) || on_bar(ax, ay, shape))
        picture.setPixelColor(x, y, bar_colour);
      else if (on_triangle(ay, ax, shape) || on_triangle(ax, ay, shape) || on_dotted_ring(dx, dy, shape))
        picture.setPixelColor(x, y, ring_colour);
    }
  }
  return picture;
}

}  // namespace draw

namespace draw {

// Drawn with shapes rather than pixel by pixel, so that the reticle keeps its proportions at
// every size; the lengths are those of the 32-pixel reticle, scaled.
QImage reticle_icon(int size) {
  QImage picture(size, size, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const double unit = size / 32.0;
  painter.translate(size / 2.0, size / 2.0);
  painter.scale(unit, unit);
  for (int quarter = 0; quarter < 4; ++quarter) {
    // A bar from the edge towards the centre, pointed at its inner end.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0x00, 0x00));
    painter.drawPolygon(QPolygonF({{-2.5, -16}, {2.5, -16}, {2.5, -12.5}, {0, -10}, {-2.5, -12.5}}));
    // A small triangle inside the ring, pointing at the centre.
    painter.setBrush(QColor(0x80, 0x00, 0x00));
    painter.drawPolygon(QPolygonF({{0, -3}, {2, -6.5}, {-2, -6.5}}));
    painter.rotate(90);
  }
  QPen ring(QColor(0x80, 0x00, 0x00), 1.2);
  ring.setDashPattern({1.5, 1.5});
  ring.setCapStyle(Qt::FlatCap);
  painter.setPen(ring);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QPointF(0, 0), 8.5, 8.5);
  return picture;
}

}  // namespace draw
