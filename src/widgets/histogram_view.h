#pragma once
// The histogram of the shown picture's data with the stretch's black point, midtone point and white
// point drawn on it as markers that the user drags.  The counts are drawn on a logarithmic scale,
// so that the few pixels of the stars show beside the sky's peak, and the stretch's curve over them.
// A value axis with round numbers runs under the handles.  A marker whose value lies beyond the
// histogram's range is drawn as an arrow at that edge, each marker at its own height so that they
// never hide one another, and can be dragged back in.  The white point is never dragged below the
// sky, where it would show the whole picture white.

#include <QString>
#include <QWidget>
#include <limits>
#include <vector>

#include "imaging/histogram.h"
#include "imaging/stretch.h"

namespace tovra {

// `value` written for people: as many decimals as a span of `span` needs to tell a hundredth of
// it (927.798 in a span of 2,000 reads 928), in powers of ten only when very large or small.
QString value_text(double value, double span);
// The round steps of a value axis over [low, high] (high > low): about `most` ticks at multiples
// of 1, 2 or 5 times a power of ten.
std::vector<double> axis_ticks(double low, double high, int most = 6);

class HistogramView : public QWidget {
  Q_OBJECT

 public:
  enum class Marker { none, black, midtone, white };

  explicit HistogramView(QWidget* parent = nullptr);

  // An empty histogram shows no markers and takes no drags.
  void set_histogram(Histogram histogram);
  const Histogram& histogram() const { return histogram_; }
  // Moves the markers to `stretch`'s points; does not emit stretch_dragged.
  void set_stretch(const Stretch& stretch);
  const Stretch& stretch() const { return stretch_; }
  // The sky level in the histogram's values (NaN for none): the lowest white point of a drag.
  void set_sky(double sky) { sky_ = sky; }

  // Where the physical value `value` is drawn, in this widget's x, and the value drawn at `x`.
  double x_of(double value) const;
  double value_at(double x) const;
  // Where `marker` is drawn (at the histogram's edge when its value lies beyond it), and whether
  // it lies beyond the histogram's range.
  int marker_x(Marker marker) const;
  bool marker_beyond(Marker marker) const;
  // Where the arrow of a marker beyond the range is drawn (in this widget's y).
  int beyond_y(Marker marker) const;

  QSize sizeHint() const override { return {380, 190}; }

 Q_SIGNALS:
  // The user moved a marker: the stretch with the markers where they are now.  Moving the black or
  // white point keeps the midtone at the same fraction between them; the markers keep their order.
  void stretch_dragged(const tovra::Stretch& stretch);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRectF plot_area() const;
  double marker_value(Marker marker) const;
  Marker marker_near(QPointF at) const;
  void draw_axis(QPainter& painter) const;
  void drag_to(double value);
  void draw_marker(QPainter& painter, Marker marker) const;

  Histogram histogram_;
  Stretch stretch_;
  Marker dragged_ = Marker::none;
  double sky_ = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace tovra
