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
constexpr int arrow_size = 7;      // the arrow of a marker beyond the range

}  // namespace

QString value_text(double value, double span) {
  if (!std::isfinite(value)) return QString::number(value);
  const double magnitude = std::max(std::abs(value), std::abs(span));
  if (magnitude >= 1e7 || (magnitude > 0 && magnitude < 1e-3)) return QString::number(value, 'g', 4);
  const int decimals = span > 0 ? std::clamp(int(std::ceil(-std::log10(span / 100) - 1e-9)), 0, 6) : 0;
  QString text = QString::number(value, 'f', decimals);
  if (text.startsWith('-') && text.toDouble() == 0) text.remove(0, 1);
  return text;
}

std::vector<double> axis_ticks(double low, double high, int most) {
  std::vector<double> ticks;
  if (!(high > low) || !std::isfinite(high - low)) return ticks;
  const double rough = (high - low) / std::max(most, 1);
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = 10 * power;
  for (const double m : {1.0, 2.0, 5.0})
    if (m * power >= rough) {
      step = m * power;
      break;
    }
  for (double k = std::ceil(low / step); k * step <= high + step * 1e-9; k += 1) ticks.push_back(k * step);
  return ticks;
}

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

// The plot over the handles' strip, and under it the axis's numbers.
QRectF HistogramView::plot_area() const {
  const int axis = fontMetrics().height() + 2;
  return QRectF(side_margin, 4, width() - 2 * side_margin, height() - 4 - handle_height - axis);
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
  const double x = x_of(marker_value(marker));
  return int(std::lround(std::isnan(x) ? plot.left() : std::clamp(x, plot.left(), plot.right())));
}

bool HistogramView::marker_beyond(Marker marker) const {
  const double v = marker_value(marker);
  return !(v >= histogram_.low && v <= histogram_.high);
}

int HistogramView::beyond_y(Marker marker) const {
  const QRectF plot = plot_area();
  const double place = marker == Marker::black ? 0.75 : marker == Marker::midtone ? 0.5 : 0.25;
  return int(plot.top() + place * plot.height());
}

// The nearest marker within reach of `at`: an arrow beyond the range by its height as well, the
// markers in range by their x alone; where markers lie on one another, the midtone, then the white
// point, then the black point.
HistogramView::Marker HistogramView::marker_near(QPointF at) const {
  Marker nearest = Marker::none;
  double best = grab_distance + 0.5;
  for (Marker m : {Marker::midtone, Marker::white, Marker::black}) {
    double distance = std::abs(marker_x(m) - at.x());
    if (marker_beyond(m) && at.y() <= plot_area().bottom())
      distance = std::max(distance, std::abs(beyond_y(m) - at.y()) - arrow_size);
    if (distance < best) best = distance, nearest = m;
  }
  return nearest;
}

void HistogramView::drag_to(double value) {
  const double black = stretch_.black_point(), white = stretch_.white_point();
  const double least = (histogram_.high - histogram_.low) * 1e-4;  // markers never meet
  // The midtone's place between the black and white points, kept while either of them moves.
  const double fraction = curve_inverse(stretch_.curve, stretch_.midtone);
  switch (dragged_) {
    case Marker::black: {
      const double b = std::min(value, white - least);
      stretch_ = stretch_.with_points(b, b + fraction * (white - b), white);
      break;
    }
    case Marker::white: {
      double w = std::max(value, black + least);
      if (std::isfinite(sky_)) w = std::max(w, sky_ + least);
      stretch_ = stretch_.with_points(black, black + fraction * (w - black), w);
      break;
    }
    case Marker::midtone:
      stretch_ = stretch_.with_points(black, std::clamp(value, black + least / 2, white - least / 2), white);
      break;
    case Marker::none:
      return;
  }
  update();
  Q_EMIT stretch_dragged(stretch_);
}

void HistogramView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || histogram_.counts.empty()) return;
  dragged_ = marker_near(event->position());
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
  draw_axis(painter);
}

// Round values under the handles, with a tick on the plot's lower edge for each.
void HistogramView::draw_axis(QPainter& painter) const {
  const QRectF plot = plot_area();
  const std::vector<double> ticks = axis_ticks(histogram_.low, histogram_.high);
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : histogram_.high - histogram_.low;
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(palette().windowText().color());
  const QFontMetrics metrics = fontMetrics();
  const int baseline = int(plot.bottom()) + handle_height + metrics.ascent() + 1;
  int free_from = 0;  // labels that would run into the one before are left out
  for (const double tick : ticks) {
    const int x = int(std::lround(x_of(tick)));
    painter.drawLine(x, int(plot.bottom()) - 3, x, int(plot.bottom()));
    const QString text = value_text(tick, step * 100);
    const int w = metrics.horizontalAdvance(text);
    const int left = std::clamp(x - w / 2, 0, width() - w);
    if (left < free_from) continue;
    painter.drawText(left, baseline, text);
    free_from = left + w + metrics.horizontalAdvance(' ');
  }
}

// A line over the plot and a handle under it: black, mid grey or white, outlined so that each
// shows on the dark plot and on the window's background.
void HistogramView::draw_marker(QPainter& painter, Marker marker) const {
  const QRectF plot = plot_area();
  const double x = marker_x(marker) + 0.5;
  const QColor fill = marker == Marker::black   ? Qt::black
                      : marker == Marker::white ? Qt::white
                                                : QColor(128, 128, 128);
  const QPen outline(fill == Qt::white ? QColor(60, 60, 60) : QColor(200, 200, 200), 1);
  if (marker_beyond(marker)) {
    // An arrow pointing out of the plot at its own height, over a short dashed line.
    const bool right = x > plot.center().x();
    const double y = beyond_y(marker) + 0.5, tip = right ? x + arrow_size / 2.0 : x - arrow_size / 2.0;
    const double back = right ? tip - arrow_size : tip + arrow_size;
    painter.setPen(QPen(fill == Qt::black ? QColor(90, 90, 90) : fill, 1, Qt::DashLine));
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    const QPointF arrow[] = {{tip, y}, {back, y - arrow_size / 2.0 - 1}, {back, y + arrow_size / 2.0 + 1}};
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawPolygon(arrow, 3);
    return;
  }
  painter.setPen(QPen(fill == Qt::black ? QColor(90, 90, 90) : fill, 1));
  painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  const QPointF handle[] = {{x, plot.bottom() + 1},
                            {x - handle_height / 2.0, plot.bottom() + handle_height - 1},
                            {x + handle_height / 2.0, plot.bottom() + handle_height - 1}};
  painter.setPen(outline);
  painter.setBrush(fill);
  painter.drawPolygon(handle, 3);
}

}  // namespace tovra
