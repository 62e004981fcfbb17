/*
 * Paints a 32 x 32 eye from back to front: the white, then the iris, pupil and glint clipped to
 * it, then the two lids along its edge.
 */
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "drawing.h"

namespace draw {

QImage window_icon() {
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);

  QPainterPath eye;
  eye.moveTo(1.5, 16);
  eye.cubicTo(8, 5, 24, 5, 30.5, 16);
  eye.cubicTo(24, 27, 8, 27, 1.5, 16);
  painter.fillPath(eye, QColor(0xf6, 0xf6, 0xf2));

  painter.save();
  painter.setClipPath(eye);
  // The focal point, up and left of the centre, puts the lightest blue near the glint. The radius
  // 7.5 is that of the iris plus half its outline.
  QRadialGradient iris(QPointF(16, 16), 7.5, QPointF(14.5, 14.5));
  iris.setColorAt(0.0, QColor(0x7c, 0xc0, 0xff));
  iris.setColorAt(0.6, QColor(0x24, 0x70, 0xd8));
  iris.setColorAt(1.0, QColor(0x0c, 0x34, 0x90));
  painter.setPen(QPen(QColor(0x08, 0x20, 0x60), 1.0));
  painter.setBrush(iris);
  painter.drawEllipse(QPointF(16, 16), 7, 7);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawEllipse(QPointF(16, 16), 3, 3);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(13.6, 13.4), 1.5, 1.5);
  // Lifts the clip, which would otherwise cut off the outer half of the lid strokes.
  painter.restore();

  // The upper lid is drawn heavier than the lower one.
  QPainterPath upper, lower;
  // Repeats the curve of the eye's fill, so change both together.
  upper.moveTo(1.5, 16);
  upper.cubicTo(8, 5, 24, 5, 30.5, 16);
  lower.moveTo(30.5, 16);
  lower.cubicTo(24, 27, 8, 27, 1.5, 16);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 2.0, Qt::SolidLine, Qt::RoundCap));
  painter.drawPath(upper);
  painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.2, Qt::SolidLine, Qt::RoundCap));
  painter.drawPath(lower);
  return picture;
}

}  // namespace draw
