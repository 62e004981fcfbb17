// The canvas's zoom and pan: the View commands, the wheel, and dragging the view with the mouse.

#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

#include "widgets/image_canvas.h"
#include "widgets/panner.h"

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

// The overview stands below the zoom in the upper left corner: the time caption takes the upper
// right, the object's lines the lower left, and the window's bottom panel may cover the lower edge.
QRect ImageCanvas::panner_place() const {
  const QPoint corner(3, !zoom_label_->isHidden() ? zoom_label_->geometry().bottom() + 4 : 3);
  return panner_rect(shown_.size(), size(), corner + QPoint(1, 1));
}

void ImageCanvas::update_panner() {
  const CanvasView now = view();
  const QRect place = view_is_partial(now) ? panner_place() : QRect();
  if (place.isEmpty()) {
    panner_->hide();
    return;
  }
  // Overviews are kept for the pictures shown last, so that stepping through a zoomed set makes
  // each once.
  constexpr size_t kept = 32;
  const qint64 key = shown_.key();
  auto found = std::find_if(overviews_.begin(), overviews_.end(),
                            [&](const Overview& o) { return o.key == key && o.size == place.size(); });
  if (found == overviews_.end()) {
    if (overviews_.size() >= kept) overviews_.erase(overviews_.begin());
    QImage picture = shown_.scaled(place.size()).convertToFormat(QImage::Format_RGB32);
    overviews_.push_back({key, place.size(), std::move(picture)});
    found = overviews_.end() - 1;
  }
  const QImage overview = found->picture;
  panner_->setGeometry(place.adjusted(-1, -1, 1, 1));
  panner_->show_view(overview, panner_view_box(now, place).translated(-place.topLeft() + QPointF(1, 1)));
  panner_->show();
  panner_->raise();
}

void ImageCanvas::pan_to_overview(QPointF at) {
  const QPointF on_canvas = at + QPointF(panner_->pos());
  set_view(zoom_, panner_to_picture(panner_place(), shown_.size(), on_canvas));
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
