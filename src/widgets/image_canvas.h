#pragma once
// The canvas: shows a picture fitted to it (the start-up view) or at a zoom step with the view
// panned, and keeps the zoom and the view's centre when another picture is shown.  Every image
// of the set has a copy at its fitted size (see FittedCopies), and display-size copies of what
// else is shown below its own size are kept (see DisplayCache), so that stepping
// through a set of large pictures costs one assignment and a repaint; at its own size and above
// the picture is painted straight from its pixels, enlarged pixels sharp.  The copy at the
// picture's own size (a rendering of linear data, or the samples of an 8-bit picture) is made
// only when it is needed (shown at its own size or above, a part scaled down, asked for), and
// only for the picture shown; a picture fitted to the canvas is scaled from its samples.
//
// Focus rectangles (the crop frame) are drawn by inverting: inverting the same rectangle twice
// removes it.  They are kept in picture coordinates and inverted on the screen at the current
// view, one screen pixel wide at every zoom; the picture given is never changed.

#include <QCursor>
#include <QImage>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "imaging/picture.h"
#include "widgets/canvas_geometry.h"
#include "widgets/display_cache.h"
#include "widgets/fitted_copies.h"

class QLabel;

namespace tovra {

class Panner;

class ImageCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit ImageCanvas(QWidget* parent = nullptr);

  // Shows `picture`; anything drawn on the previous picture is gone.  The zoom stays, and so does
  // the view's centre in picture coordinates; when both the previous picture and this one have
  // an `anchor` (the same object in each, such as the reference star), the centre moves with it,
  // so that the object stands still on the canvas.
  // A picture shown for `slot` (an image of the set, see keep_fitted_copy) is painted fitted from
  // the slot's fitted copy.
  void show_picture(const Picture& picture, std::optional<QPointF> anchor = std::nullopt,
                    FittedCopies::Slot slot = nullptr);
  // A raster shown as a picture of its own pixels.
  void set_picture(const QImage& picture, std::optional<QPointF> anchor = std::nullopt);
  // Keeps a copy of `picture` at the size the fitted view shows it for `slot`, made in the
  // background (before the others when `first`) unless it is made already; nothing for a picture
  // that the fitted view shows at its own size.  Asked again for every slot whenever
  // fitted_size_changed is signalled.
  void keep_fitted_copy(FittedCopies::Slot slot, const Picture& picture, bool first = false);
  void forget_fitted_copy(FittedCopies::Slot slot) { fitted_copies_.forget(slot); }
  FittedCopies& fitted_copies() { return fitted_copies_; }
  // The anchor of the picture shown, learnt after it was shown (a point just taken on it).
  void set_anchor(std::optional<QPointF> anchor) { anchor_ = anchor; }
  // The picture as shown, in picture pixels, with the focus rectangles inverted into it.  Made
  // on demand while a rectangle is drawn: use picture_size() where only the size counts.
  const QImage& picture() const;
  QSize picture_size() const { return shown_.size(); }
  // Changes with every picture shown, so that a drawing made on one showing is not mistaken for a
  // drawing on the next, even when the same picture is shown again.
  quint64 picture_serial() const { return serial_; }

  // Inverts the pixels of a dotted focus rectangle: left and top inclusive, right and bottom
  // exclusive, in picture pixels.  Drawing the same rectangle twice removes it.  Only the
  // changed strips are repainted.
  void invert_focus_rect(int left, int top, int right, int bottom);

  // The mapping between picture and canvas for the current zoom and pan.
  CanvasView view() const;
  // Where the whole picture stands, in canvas coordinates (it may reach beyond the canvas).
  QRect shown_rect() const { return view().placed; }
  const Zoom& zoom() const { return zoom_; }
  // The zoom as the corner of the canvas shows it: "Fit 33%", "100%", "400%".
  QString zoom_text() const;

  // Zoom commands.  Each keeps the picture point at the canvas's centre in place.
  void fit_to_window();
  void actual_size();
  void zoom_in();
  void zoom_out();
  // Zooms `steps` steps in (positive) or out, keeping the picture point under canvas position
  // `at` in place.
  void zoom_about(int steps, QPoint at);
  // Moves the picture by `delta` canvas pixels, as far as the view's centre stays on the picture.
  void pan_by(QPoint delta);
  // The overview in the corner, shown while the view holds only part of the picture; a click or
  // a drag in it centres the view there.
  Panner* panner() const { return panner_; }
  // Asked at each left-button press: whether dragging with the left button pans the view.  The
  // middle button always does.
  void set_left_drag_rule(std::function<bool()> rule) { left_drag_rule_ = std::move(rule); }
  // Drawn over the picture and its frames at every paint, in canvas coordinates through `view`:
  // marks and text that belong to the showing, not to the picture's pixels.
  using Overlay = std::function<void(QPainter& painter, const CanvasView& view)>;
  void set_overlay(Overlay overlay) { overlay_ = std::move(overlay); }

 Q_SIGNALS:
  void mouse_pressed(Qt::MouseButton button, QPoint position);
  void mouse_moved(QPoint position);
  // A left click: pressed and released on the canvas without dragging the view.
  void clicked();
  // The canvas has a new size, and the fitted copies with it.
  void fitted_size_changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void set_view(const Zoom& zoom, QPointF centre);
  void paint_picture(QPainter& painter, const CanvasView& view, const QRect& area);
  bool paint_fitted(QPainter& painter, const CanvasView& view, const QRect& area);
  void paint_frames(QPainter& painter, const CanvasView& view, const QRect& area) const;
  void update_frame(const QRect& frame);
  void update_zoom_label();
  void update_panner();
  QRect panner_place() const;  // where the overview's picture stands, in canvas coordinates
  void pan_to_overview(QPointF at);
  const QImage& raster() const;
  QImage raster_of(QRect pixels) const;

  Picture shown_;                    // the picture as given, never drawn on
  mutable QImage part_;              // the part of a picture let go decoded for the view, or null
  mutable QRect part_rect_;          // where part_ lies in the picture
  mutable QImage raster_;            // its pixels at their own size; null until needed
  std::vector<QRect> frames_;        // the focus rectangles drawn, in picture pixels
  mutable QImage composed_;          // raster_ with the frames inverted, made by picture()
  mutable bool composed_ok_ = true;  // composed_ is up to date
  Zoom zoom_;
  QPointF centre_;  // the picture point at the canvas's centre when the picture is larger
  std::optional<QPointF> anchor_;
  DisplayCache display_cache_;
  FittedCopies fitted_copies_;
  FittedCopies::Slot slot_ = nullptr;  // the image of the set shown, if any
  QLabel* zoom_label_ = nullptr;
  Panner* panner_ = nullptr;
  struct Overview {
    qint64 key;
    QSize size;
    QImage picture;
  };
  std::vector<Overview> overviews_;  // the overviews made last, the latest last
  std::function<bool()> left_drag_rule_;
  Overlay overlay_;
  Qt::MouseButton pan_button_ = Qt::NoButton;
  QPoint pan_last_;
  bool panned_ = false;
  QCursor cursor_before_pan_;
  bool left_pressed_ = false;
  int wheel_angle_ = 0;
  quint64 serial_ = 0;
};

}  // namespace tovra
