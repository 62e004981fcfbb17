#pragma once
// Where the canvas draws its picture, for the current zoom and pan, and the one mapping between
// picture and canvas coordinates that drawing, point capture and the crop frame all use.
//
// Coordinates are continuous: picture pixel (i, j) covers [i, i + 1) x [j, j + 1) in picture
// coordinates, and canvas pixel (X, Y) covers [X, X + 1) x [Y, Y + 1) in canvas coordinates.

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace tovra {

// How the canvas shows a picture: fitted to the canvas (never enlarged), or at the scale
// num / den with the picture point `centre` at the canvas's centre.
struct Zoom {
  bool fit = true;
  int num = 1, den = 1;
  double scale() const { return double(num) / den; }
  friend bool operator==(const Zoom&, const Zoom&) = default;
};

// A view: the canvas rectangle that the whole picture covers (it may reach beyond the canvas)
// for a picture of `picture` size on a canvas of `canvas` size.
struct CanvasView {
  QSize picture;
  QSize canvas;
  QRect placed;
  // Canvas pixels per picture pixel, on each axis.
  double scale_x() const { return placed.isEmpty() ? 1 : double(placed.width()) / picture.width(); }
  double scale_y() const { return placed.isEmpty() ? 1 : double(placed.height()) / picture.height(); }
};

// The view of a picture of `picture` size on a canvas of `canvas` size at `zoom`.  Whole canvas
// pixels: the picture's corner stands on a pixel boundary.  On an axis on which the picture is
// not larger than the canvas it stands at the panel's centring margin (half of what the panel,
// two pixels larger than the canvas, leaves beside it, counted from the canvas's corner), as the
// stored alignment points count it; so a click stores the pixel drawn under it.  On an axis on
// which it is larger, the picture point `centre` stands at the canvas's centre, `centre` held
// within the picture.  Fitting scales a picture larger than the canvas down, keeping its
// proportions, and leaves a smaller one at its own size.
CanvasView make_view(QSize picture, QSize canvas, const Zoom& zoom, QPointF centre);

// The canvas position of picture position `at`, and back.
QPointF picture_to_canvas(const CanvasView& view, QPointF at);
QPointF canvas_to_picture(const CanvasView& view, QPointF at);

// The picture pixel drawn at canvas pixel `at` (its centre's picture pixel); it lies outside the
// picture for a canvas pixel beside it.
QPoint picture_pixel_at(const CanvasView& view, QPoint at);

// The canvas rectangle covered by the picture rectangle [left, right) x [top, bottom), edges
// rounded to whole canvas pixels.
QRect picture_rect_to_canvas(const CanvasView& view, const QRectF& rect);

// The picture pixels that cover the canvas rectangle `rect`, widened to whole pixels and clipped
// to the picture.
QRect picture_pixels_under(const CanvasView& view, const QRect& rect);

// The picture point at the canvas's centre.
QPointF view_centre(const CanvasView& view);

// The next zoom step in (`steps` > 0) or out (`steps` < 0) from `zoom`, for a picture of
// `picture` size on a canvas of `canvas` size.  The steps run from 1/16 to 16 (whole numbers
// above 1, so that enlarged pixels stay square and even); from the fitted view, the nearest step
// at least a tenth beyond its scale.  Past the last step the zoom stays.
Zoom zoom_step(const Zoom& zoom, int steps, QSize picture, QSize canvas);

// The scale that fitting gives.
double fit_scale(QSize picture, QSize canvas);

// Where a picture of `picture` size stands when fitted to a canvas of `canvas` size.
QRect fit_and_centre(QSize picture, QSize canvas);

// The overview (panner) shown while the view holds only part of the picture: the whole picture
// small, with a box where the view is.

// Whether `view` shows only part of its picture: the picture reaches beyond the canvas.
bool view_is_partial(const CanvasView& view);

// Where the overview of a picture of `picture` size stands on a canvas of `canvas` size, its upper
// left corner at `corner`: the picture fitted, keeping its proportions, into a square whose side
// is a quarter of the canvas's shorter side but at most 160 pixels.  Empty when the canvas leaves
// no room for an overview of at least 16 pixels a side.
QRect panner_rect(QSize picture, QSize canvas, QPoint corner);

// The part of the picture in `view`, in the coordinates of the overview `panner` (a rectangle of
// the canvas's, in which the whole picture is shown), clipped to the overview.
QRectF panner_view_box(const CanvasView& view, const QRect& panner);

// The picture point under position `at` of the overview `panner` of a picture of `picture` size,
// held within the picture.
QPointF panner_to_picture(const QRect& panner, QSize picture, QPointF at);

}  // namespace tovra
