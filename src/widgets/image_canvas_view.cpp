// The canvas's zoom and pan: the View commands, the wheel, and dragging the view with the mouse.

#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

#include "widgets/image_canvas.h"

namespace tovra {

void ImageCanvas::set_view(const Zoom& zoom, QPointF centre) {
  zoom_ = zoom;
  centre_ = QPointF(std::clamp(centre.x(), 0.0, double(shown_.width())),
                    std::clamp(centre.y(), 0.0, double(shown_.height())));
  update_zoom_label();
  update();
}

void ImageCanvas::fit_to_window() {
  set_view(Zoom{}, view_centre(view()));
}

void ImageCanvas::actual_size() {
  set_view(Zoom{false, 1, 1}, view_centre(view()));
}

void ImageCanvas::zoom_in() {
  set_view(zoom_step(zoom_, 1, shown_.size(), size()), view_centre(view()));
}

void ImageCanvas::zoom_out() {
  set_view(zoom_step(zoom_, -1, shown_.size(), size()), view_centre(view()));
}

void ImageCanvas::zoom_about(int steps, QPoint at) {
  const Zoom next = zoom_step(zoom_, steps, shown_.size(), size());
  if (next == zoom_) return;
  // The picture point under `at` stays there: the centre moves to where it must be for that.
  const QPointF under = canvas_to_picture(view(), QPointF(at) + QPointF(0.5, 0.5));
  const QPointF from_middle = QPointF(at) + QPointF(0.5, 0.5) - QPointF(width() / 2.0, height() / 2.0);
  const double scale = next.fit ? fit_scale(shown_.size(), size()) : next.scale();
  set_view(next, under - from_middle / scale);
}

void ImageCanvas::pan_by(QPoint delta) {
  const CanvasView now = view();
  const QPointF centre = view_centre(now);
  set_view(zoom_, centre - QPointF(delta.x() / now.scale_x(), delta.y() / now.scale_y()));
}

void ImageCanvas::mousePressEvent(QMouseEvent* event) {
  const bool pans = event->button() == Qt::MiddleButton ||
                    (event->button() == Qt::LeftButton && left_drag_rule_ && left_drag_rule_());
  if (pans && pan_button_ == Qt::NoButton) {
    pan_button_ = event->button();
    pan_last_ = event->position().toPoint();
    panned_ = false;
  }
  if (event->button() == Qt::LeftButton) left_pressed_ = true;
  Q_EMIT mouse_pressed(event->button(), event->position().toPoint());
}

void ImageCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (pan_button_ != Qt::NoButton && at != pan_last_) {
    if (!panned_) {
      cursor_before_pan_ = cursor();
      setCursor(Qt::ClosedHandCursor);
    }
    pan_by(at - pan_last_);
    pan_last_ = at;
    panned_ = true;
  }
  Q_EMIT mouse_moved(at);
}

void ImageCanvas::mouseReleaseEvent(QMouseEvent* event) {
  const bool was_drag = event->button() == pan_button_ && panned_;
  if (event->button() == pan_button_) {
    pan_button_ = Qt::NoButton;
    if (was_drag) setCursor(cursor_before_pan_);
  }
  if (event->button() != Qt::LeftButton || !left_pressed_) return;
  left_pressed_ = false;
  if (!was_drag && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

void ImageCanvas::wheelEvent(QWheelEvent* event) {
  // A notch of an ordinary wheel is 120; finer wheels and touch pads add up to whole steps.
  wheel_angle_ += event->angleDelta().y();
  const int steps = wheel_angle_ / 120;
  wheel_angle_ -= steps * 120;
  if (steps != 0) zoom_about(steps, event->position().toPoint());
  event->accept();
}

}  // namespace tovra
