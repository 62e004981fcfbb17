#pragma once
// The canvas: shows its own copy of a picture, centred, scaled down proportionally when it is
// larger than the canvas.  The scaled-down copy of each picture shown is kept (see DisplayCache),
// so that stepping through a set of large pictures costs one assignment and a repaint.  Drawing
// on the copy (the crop frame's inverting focus rectangle, a cut
// made on it) never changes the picture it came from.

#include <QImage>
#include <QWidget>

#include "widgets/display_cache.h"

namespace tovra {

class ImageCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit ImageCanvas(QWidget* parent = nullptr);

  // Gives the canvas a copy of `picture` and repaints.  Anything drawn on the old copy is gone.
  void set_picture(const QImage& picture);
  // The canvas's own copy: its size is the shown picture's size.
  const QImage& picture() const { return picture_; }
  // Changes with every set_picture, so that a drawing made on one copy is not mistaken for a
  // drawing on the next, even when the same picture is shown again.
  quint64 picture_serial() const { return serial_; }
  // The copy as a drawing surface; call picture_changed() after drawing on it.
  QImage& surface() { return picture_; }
  void picture_changed();

  // Inverts the pixels of a dotted focus rectangle on the copy: left and top inclusive, right and
  // bottom exclusive, in picture pixels.  Drawing the same rectangle twice restores the picture.
  // Only the changed strips are repainted.
  void invert_focus_rect(int left, int top, int right, int bottom);

  // Where the picture is shown, in canvas coordinates.
  QRect shown_rect() const;

 Q_SIGNALS:
  void mouse_pressed(Qt::MouseButton button, QPoint position);
  void mouse_moved(QPoint position);
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void rebuild_scaled(bool reuse);
  QRect to_canvas(QRect picture_rect) const;
  void take_own_copy();

  QImage picture_;
  QImage scaled_;  // the shown copy when the picture is scaled down; null when shown at its own size
  DisplayCache display_cache_;
  qint64 given_key_ = 0;  // cache key of the picture as given, before anything was drawn on it
  bool left_pressed_ = false;
  quint64 serial_ = 0;
};

}  // namespace tovra
