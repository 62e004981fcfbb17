#pragma once
// The canvas: shows its own copy of a picture, centred, scaled down proportionally when it is
// larger than the canvas.  The scaled-down copy of each picture shown is kept (see DisplayCache),
// so that stepping through a set of large pictures costs one assignment and a repaint.  The copy
// at the picture's own size is made only when it is needed (shown unscaled, drawn on, asked for),
// and only for the picture shown.  Drawing on the copy (the crop frame's inverting focus
// rectangle, a cut made on it) never changes the picture it came from.

#include <QImage>
#include <QWidget>

#include "imaging/picture.h"
#include "widgets/display_cache.h"

namespace tovra {

class ImageCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit ImageCanvas(QWidget* parent = nullptr);

  // Gives the canvas a copy of `picture` and repaints.  Anything drawn on the old copy is gone.
  void show_picture(const Picture& picture);
  void set_picture(const QImage& picture);  // a raster shown as a picture of its own pixels
  // The canvas's own copy at the picture's own size, made when first asked for.
  const QImage& picture() const;
  QSize picture_size() const { return shown_.size(); }
  // Changes with every picture given, so that a drawing made on one copy is not mistaken for a
  // drawing on the next, even when the same picture is shown again.
  quint64 picture_serial() const { return serial_; }
  // The copy as a drawing surface; call picture_changed() after drawing on it.
  QImage& surface() {
    take_own_copy();
    return picture_;
  }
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
  void rebuild_scaled();
  void ensure_scaled();
  QRect to_canvas(QRect picture_rect) const;
  void take_own_copy();

  Picture shown_;           // the picture as given
  mutable QImage picture_;  // the copy at its own size; null until needed
  QImage scaled_;           // the shown copy when the picture is scaled down; null when shown at its own size
  bool scaled_stale_ = false;
  DisplayCache display_cache_;
  bool drawn_ = false;  // something has been drawn on the copy since the picture was given
  bool left_pressed_ = false;
  quint64 serial_ = 0;
};

}  // namespace tovra
