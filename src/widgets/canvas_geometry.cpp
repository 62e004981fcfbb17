#include "widgets/canvas_geometry.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace tovra {

namespace {

// The zoom steps, smallest first.
constexpr std::array<Zoom, 16> steps{{{false, 1, 16},
                                      {false, 1, 12},
                                      {false, 1, 8},
                                      {false, 1, 6},
                                      {false, 1, 4},
                                      {false, 1, 3},
                                      {false, 1, 2},
                                      {false, 2, 3},
                                      {false, 1, 1},
                                      {false, 2, 1},
                                      {false, 3, 1},
                                      {false, 4, 1},
                                      {false, 6, 1},
                                      {false, 8, 1},
                                      {false, 12, 1},
                                      {false, 16, 1}}};

// Rounds down, holding values beyond the integer range at its ends.
int floor_to_int(double value) {
  if (std::isnan(value)) return 0;
  return int(std::clamp(std::floor(value), double(INT_MIN), double(INT_MAX)));
}

int scaled_length(int length, double scale) {
  return std::max(1, int(std::lround(length * scale)));
}

// Where a picture side of `shown` canvas pixels starts on a canvas side of `canvas` pixels.
// Not larger than the canvas: at the panel's centring margin, never past the canvas's far edge.
// Larger: with picture position `centre` (of a side of `length` picture pixels) at the middle.
int axis_origin(int canvas, int shown, int length, double centre) {
  if (shown <= canvas) return std::min((canvas + 2 - shown) / 2, canvas - shown);
  const double held = std::clamp(centre, 0.0, double(length));
  return int(std::floor(canvas / 2.0 - held * shown / length + 0.5));
}

}  // namespace

double fit_scale(QSize picture, QSize canvas) {
  if (picture.isEmpty() || canvas.isEmpty()) return 1;
  if (picture.width() <= canvas.width() && picture.height() <= canvas.height()) return 1;
  return std::min(double(canvas.width()) / picture.width(), double(canvas.height()) / picture.height());
}

CanvasView make_view(QSize picture, QSize canvas, const Zoom& zoom, QPointF centre) {
  CanvasView view{picture, canvas, {}};
  if (picture.isEmpty() || canvas.isEmpty()) return view;
  const double scale = zoom.fit ? fit_scale(picture, canvas) : zoom.scale();
  const QSize shown =
      scale == 1 ? picture
                 : QSize(scaled_length(picture.width(), scale), scaled_length(picture.height(), scale));
  view.placed = QRect(axis_origin(canvas.width(), shown.width(), picture.width(), centre.x()),
                      axis_origin(canvas.height(), shown.height(), picture.height(), centre.y()),
                      shown.width(), shown.height());
  return view;
}

QRect fit_and_centre(QSize picture, QSize canvas) {
  return make_view(picture, canvas, Zoom{}, {}).placed;
}

// Products before quotients, so that a position that falls on a pixel boundary comes out whole.
QPointF picture_to_canvas(const CanvasView& view, QPointF at) {
  if (view.placed.isEmpty()) return at;
  return {view.placed.left() + at.x() * view.placed.width() / view.picture.width(),
          view.placed.top() + at.y() * view.placed.height() / view.picture.height()};
}

QPointF canvas_to_picture(const CanvasView& view, QPointF at) {
  if (view.placed.isEmpty()) return at;
  return {(at.x() - view.placed.left()) * view.picture.width() / view.placed.width(),
          (at.y() - view.placed.top()) * view.picture.height() / view.placed.height()};
}

QPoint picture_pixel_at(const CanvasView& view, QPoint at) {
  const QPointF p = canvas_to_picture(view, QPointF(at) + QPointF(0.5, 0.5));
  return {floor_to_int(p.x()), floor_to_int(p.y())};
}

QRect picture_rect_to_canvas(const CanvasView& view, const QRectF& rect) {
  const QPointF from = picture_to_canvas(view, rect.topLeft());
  const QPointF to = picture_to_canvas(view, rect.bottomRight());
  const int left = int(std::lround(from.x())), top = int(std::lround(from.y()));
  return QRect(left, top, int(std::lround(to.x())) - left, int(std::lround(to.y())) - top);
}

QRect picture_pixels_under(const CanvasView& view, const QRect& rect) {
  const QPointF from = canvas_to_picture(view, rect.topLeft());
  const QPointF to = canvas_to_picture(view, QPointF(rect.right() + 1, rect.bottom() + 1));
  const QRect covered(QPoint(floor_to_int(from.x()), floor_to_int(from.y())),
                      QPoint(-floor_to_int(-to.x()) - 1, -floor_to_int(-to.y()) - 1));
  return covered & QRect(QPoint(0, 0), view.picture);
}

QPointF view_centre(const CanvasView& view) {
  return canvas_to_picture(view, QPointF(view.canvas.width() / 2.0, view.canvas.height() / 2.0));
}

Zoom zoom_step(const Zoom& zoom, int count, QSize picture, QSize canvas) {
  Zoom now = zoom;
  for (; count != 0; count += count > 0 ? -1 : 1) {
    const double scale = now.fit ? fit_scale(picture, canvas) : now.scale();
    // From the fit, a step that would barely change the view is passed over.
    const double apart = now.fit ? 1.1 : 1.0001;
    const Zoom* next = nullptr;
    if (count > 0) {
      const auto found =
          std::find_if(steps.begin(), steps.end(), [&](const Zoom& z) { return z.scale() > scale * apart; });
      if (found != steps.end()) next = &*found;
    } else {
      const auto found = std::find_if(steps.rbegin(), steps.rend(),
                                      [&](const Zoom& z) { return z.scale() < scale / apart; });
      if (found != steps.rend()) next = &*found;
    }
    if (!next) break;
    now = *next;
  }
  return now;
}

namespace {

constexpr int panner_largest = 160;
constexpr int panner_smallest = 16;

}  // namespace

bool view_is_partial(const CanvasView& view) {
  if (view.placed.isEmpty() || view.canvas.isEmpty()) return false;
  return !QRect(QPoint(0, 0), view.canvas).contains(view.placed);
}

QRect panner_rect(QSize picture, QSize canvas, QPoint corner) {
  if (picture.isEmpty() || canvas.isEmpty()) return {};
  const int side = std::min(panner_largest, std::min(canvas.width(), canvas.height()) / 4);
  if (side < panner_smallest) return {};
  const double scale = std::min(double(side) / picture.width(), double(side) / picture.height());
  return {corner, QSize(scaled_length(picture.width(), scale), scaled_length(picture.height(), scale))};
}

QRectF panner_view_box(const CanvasView& view, const QRect& panner) {
  if (view.placed.isEmpty() || panner.isEmpty()) return {};
  const QPointF from = canvas_to_picture(view, QPointF(0, 0));
  const QPointF to = canvas_to_picture(view, QPointF(view.canvas.width(), view.canvas.height()));
  const double sx = double(panner.width()) / view.picture.width();
  const double sy = double(panner.height()) / view.picture.height();
  const QRectF box(QPointF(panner.left() + from.x() * sx, panner.top() + from.y() * sy),
                   QPointF(panner.left() + to.x() * sx, panner.top() + to.y() * sy));
  return box & QRectF(panner);
}

QPointF panner_to_picture(const QRect& panner, QSize picture, QPointF at) {
  if (panner.isEmpty() || picture.isEmpty()) return {};
  const double x = (at.x() - panner.left()) * picture.width() / panner.width();
  const double y = (at.y() - panner.top()) * picture.height() / panner.height();
  return {std::clamp(x, 0.0, double(picture.width())), std::clamp(y, 0.0, double(picture.height()))};
}

}  // namespace tovra
