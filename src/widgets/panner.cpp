#include "widgets/panner.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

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
  const QRect frame = view_frame();
  if (frame.isEmpty()) return;
  painter.setPen(QPen(Qt::black, 3));
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  painter.setPen(QPen(QColor(255, 220, 0), 1));
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
}

QRect Panner::view_frame() const {
  const auto whole = [](double v) { return int(std::lround(v)); };
  const QPoint from(whole(box_.left()), whole(box_.top()));
  // At least a pixel a side, so that a view of very few picture pixels still shows.
  const QPoint to(std::max(whole(box_.right()), from.x() + 1), std::max(whole(box_.bottom()), from.y() + 1));
  return QRect(from, to - QPoint(1, 1));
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
