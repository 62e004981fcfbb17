#pragma once
// The histogram of the shown picture's data with the stretch's black point, midtone point and white
// point drawn on it as markers that the user drags.  The counts are drawn on a logarithmic scale,
// so that the few pixels of the stars show beside the sky's peak, and the stretch's curve over them.
// A marker whose value lies beyond the histogram's range is drawn at that edge and can be dragged
// back in.

#include <QWidget>

#include "imaging/histogram.h"
#include "imaging/stretch.h"

namespace tovra {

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

  // Where the physical value `value` is drawn, in this widget's x, and the value drawn at `x`.
  double x_of(double value) const;
  double value_at(double x) const;
  // Where `marker` is drawn (at the histogram's edge when its value lies beyond it).
  int marker_x(Marker marker) const;

  QSize sizeHint() const override { return {360, 160}; }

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
  Marker marker_near(double x) const;
  void drag_to(double value);
  void draw_marker(QPainter& painter, Marker marker) const;

  Histogram histogram_;
  Stretch stretch_;
  Marker dragged_ = Marker::none;
};

}  // namespace tovra
