#pragma once
// The overview in a corner of the canvas while the view shows only part of the picture: the whole
// picture small, the part in view lit and framed, the rest dimmed.  Pressing the left button in
// it, and dragging, tells where the view is to go; the canvas moves its view there.

#include <QImage>
#include <QRectF>
#include <QWidget>

namespace tovra {

class Panner : public QWidget {
  Q_OBJECT

 public:
  explicit Panner(QWidget* canvas);

  // Shows `overview` (the whole picture at the overview's size, drawn inside a one-pixel border)
  // with the view's box `box`, both in the overview's own coordinates.
  void show_view(const QImage& overview, const QRectF& box);
  const QRectF& view_box() const { return box_; }
  // The pixels of the box's frame: its edges rounded to whole pixels, the frame inside them.
  QRect view_frame() const;

 Q_SIGNALS:
  // The left button is pressed or dragged at `at`, in the overview's own coordinates.
  void moved_to(QPointF at);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage overview_;
  QRectF box_;
  bool dragging_ = false;
};

}  // namespace tovra
