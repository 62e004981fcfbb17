#include "widgets/panner.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tovra {

Panner::Panner(QWidget* canvas) : QWidget(canvas) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  hide();
}

void Panner::show_view(const QImage& overview, const QRectF& box) {
  if (overview.cacheKey() == overview_.cacheKey() && box == box_) return;
  overview_ = overview;
  box_ = box;
  update();
}

void Panner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.drawImage(QPoint(1, 1), overview_);
  // What lies outside the view is dimmed, so that the box reads at a glance on any picture.
  QPainterPath outside;
  outside.addRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  QPainterPath inside;
  inside.addRect(box_);
  painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 110));
  const QRectF frame = box_.adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(Qt::black, 3));
  painter.drawRect(frame);
  painter.setPen(QPen(QColor(255, 220, 0), 1));
  painter.drawRect(frame);
}

// The events are taken here: a press on the overview is never a click on the picture beneath.
void Panner::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  Q_EMIT moved_to(event->position());
}

void Panner::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (dragging_) Q_EMIT moved_to(event->position());
}

void Panner::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

}  // namespace tovra
