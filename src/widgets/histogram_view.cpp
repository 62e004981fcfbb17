#include "widgets/histogram_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

constexpr int side_margin = 8;     // room for a marker's handle at either edge
constexpr int handle_height = 12;  // the strip under the plot where the handles hang
constexpr int grab_distance = 6;   // how far from a marker a press still takes it

}  // namespace

HistogramView::HistogramView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(200, 80);
}

void HistogramView::set_histogram(Histogram histogram) {
  histogram_ = std::move(histogram);
  dragged_ = Marker::none;
  update();
}

void HistogramView::set_stretch(const Stretch& stretch) {
  stretch_ = stretch;
  update();
}

QRectF HistogramView::plot_area() const {
  return QRectF(side_margin, 4, width() - 2 * side_margin, height() - 4 - handle_height);
}

double HistogramView::x_of(double value) const {
  const QRectF plot = plot_area();
  return plot.left() + (value - histogram_.low) / (histogram_.high - histogram_.low) * plot.width();
}

double HistogramView::value_at(double x) const {
  const QRectF plot = plot_area();
  return histogram_.low + (x - plot.left()) / plot.width() * (histogram_.high - histogram_.low);
}

double HistogramView::marker_value(Marker marker) const {
  switch (marker) {
    case Marker::black:
      return stretch_.black_point();
    case Marker::midtone:
      return stretch_.midtone_point();
    case Marker::white:
      return stretch_.white_point();
    case Marker::none:
      break;
  }
  return 0;
}

int HistogramView::marker_x(Marker marker) const {
  const QRectF plot = plot_area();
  return int(std::lround(std::clamp(x_of(marker_value(marker)), plot.left(), plot.right())));
}

// The nearest marker within reach of `x`; where markers lie on one another, the midtone, then the
// white point, then the black point.
HistogramView::Marker HistogramView::marker_near(double x) const {
  Marker nearest = Marker::none;
  double best = grab_distance + 0.5;
  for (Marker m : {Marker::midtone, Marker::white, Marker::black}) {
    const double distance = std::abs(marker_x(m) - x);
    if (distance < best) best = distance, nearest = m;
  }
  return nearest;
}

void HistogramView::drag_to(double value) {
  const double black = stretch_.black_point(), white = stretch_.white_point();
  const double least = (histogram_.high - histogram_.low) * 1e-4;  // markers never meet
  const double fraction = stretch_.midtone;
  switch (dragged_) {
    case Marker::black: {
      const double b = std::min(value, white - least);
      stretch_ = Stretch::from_points(b, b + fraction * (white - b), white);
      break;
    }
    case Marker::white: {
      const double w = std::max(value, black + least);
      stretch_ = Stretch::from_points(black, black + fraction * (w - black), w);
      break;
    }
    case Marker::midtone:
      stretch_ = Stretch::from_points(black, std::clamp(value, black + least / 2, white - least / 2), white);
      break;
    case Marker::none:
      return;
  }
  update();
  Q_EMIT stretch_dragged(stretch_);
}

void HistogramView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || histogram_.counts.empty()) return;
  dragged_ = marker_near(event->position().x());
}

void HistogramView::mouseMoveEvent(QMouseEvent* event) {
  if (dragged_ != Marker::none && (event->buttons() & Qt::LeftButton))
    drag_to(value_at(event->position().x()));
}

void HistogramView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragged_ = Marker::none;
}

void HistogramView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF plot = plot_area();
  painter.fillRect(rect(), palette().window());
  painter.fillRect(plot, QColor(24, 24, 28));
  if (histogram_.counts.empty()) return;

  // The counts, as high as log(1 + count) against the largest: one line for each pixel column, so
  // that bins narrower or wider than a pixel leave no gaps.
  const qint64 largest = *std::max_element(histogram_.counts.begin(), histogram_.counts.end());
  const double scale = largest > 0 ? plot.height() / std::log1p(double(largest)) : 0;
  painter.setPen(QColor(150, 170, 200));
  for (int x = int(plot.left()); x < int(plot.right()); ++x) {
    const int bin = histogram_.bin_of(value_at(x + 0.5));
    if (bin < 0) continue;
    const double h = std::log1p(double(histogram_.counts[size_t(bin)])) * scale;
    if (h >= 0.5) painter.drawLine(QPointF(x + 0.5, plot.bottom()), QPointF(x + 0.5, plot.bottom() - h));
  }

  // The stretch's curve: the shown brightness of each value, bottom to top.
  QPainterPath curve;
  for (int x = int(plot.left()); x <= int(plot.right()); ++x) {
    const QPointF p(x, plot.bottom() - stretch_.shown(value_at(x)) * plot.height());
    x == int(plot.left()) ? curve.moveTo(p) : curve.lineTo(p);
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(240, 200, 80), 1.5));
  painter.drawPath(curve);

  for (Marker m : {Marker::black, Marker::white, Marker::midtone}) draw_marker(painter, m);
}

// A line over the plot and a handle under it: black, mid grey or white, outlined so that each
// shows on the dark plot and on the window's background.
void HistogramView::draw_marker(QPainter& painter, Marker marker) const {
  const QRectF plot = plot_area();
  const double x = marker_x(marker) + 0.5;
  const QColor fill = marker == Marker::black   ? Qt::black
                      : marker == Marker::white ? Qt::white
                                                : QColor(128, 128, 128);
  const bool beyond = std::abs(x_of(marker_value(marker)) - (x - 0.5)) > 1;
  painter.setPen(
      QPen(fill == Qt::black ? QColor(90, 90, 90) : fill, 1, beyond ? Qt::DashLine : Qt::SolidLine));
  painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  const QPointF handle[] = {{x, plot.bottom() + 1},
                            {x - handle_height / 2.0, plot.bottom() + handle_height - 1},
                            {x + handle_height / 2.0, plot.bottom() + handle_height - 1}};
  painter.setPen(QPen(fill == Qt::white ? QColor(60, 60, 60) : QColor(200, 200, 200), 1));
  painter.setBrush(fill);
  painter.drawPolygon(handle, 3);
}

}  // namespace tovra
