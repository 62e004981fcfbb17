#include "widgets/image_canvas.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <algorithm>
#include <array>

namespace tovra {

namespace {

// The four sides of the rectangle [left, right) x [top, bottom) as strips that share no pixel.
std::array<QRect, 4> focus_sides(int left, int top, int right, int bottom) {
  const int w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return {};
  const QRect top_side(left, top, w, 1);
  const QRect bottom_side = h > 1 ? QRect(left, bottom - 1, w, 1) : QRect();
  const QRect left_side = h > 2 ? QRect(left, top + 1, 1, h - 2) : QRect();
  const QRect right_side = (h > 2 && w > 1) ? QRect(right - 1, top + 1, 1, h - 2) : QRect();
  return {top_side, bottom_side, left_side, right_side};
}

std::array<QRect, 4> focus_sides(const QRect& r) {
  return focus_sides(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

// Inverts every other pixel of the one-pixel-wide strip `strip` (clipped to the image), choosing
// the pixels by the parity of their coordinates so that a second call restores them.  The image
// is Grayscale8, RGB888 or a 32-bit format (whose alpha stays).
void invert_dotted(QImage& image, QRect strip) {
  strip &= image.rect();
  const int depth = image.depth() / 8;
  for (int y = strip.top(); y <= strip.bottom(); ++y) {
    uchar* line = image.scanLine(y);
    for (int x = strip.left(); x <= strip.right(); ++x) {
      if (((x + y) & 1) != 0) continue;
      if (depth == 4)
        reinterpret_cast<QRgb*>(line)[x] ^= 0x00ffffff;
      else
        for (int b = 0; b < depth; ++b) line[x * depth + b] ^= 0xff;
    }
  }
}

// `raster` in a format whose pixels invert_dotted can invert: as it is when it has one.
QImage invertible(const QImage& raster) {
  const QImage::Format format = raster.format();
  if (format == QImage::Format_Grayscale8 || format == QImage::Format_RGB888 ||
      format == QImage::Format_RGB32 || format == QImage::Format_ARGB32)
    return raster.copy();
  return raster.convertToFormat(raster.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// The pixels of `strip` (clipped to `clip`) that a dotted line inverts.
QPolygon dotted_points(QRect strip, const QRect& clip) {
  strip &= clip;
  QPolygon points;
  for (int y = strip.top(); y <= strip.bottom(); ++y)
    for (int x = strip.left(); x <= strip.right(); ++x)
      if (((x + y) & 1) == 0) points << QPoint(x, y);
  return points;
}

// A zoom below the picture's own size is drawn from smooth copies of whole groups of `den`
// pixels, so that the copy's edges fall on canvas pixels.
QRect aligned_to(const QRect& part, int den, QSize picture) {
  if (den <= 1 || part.isEmpty()) return part;
  const int left = part.left() / den * den, top = part.top() / den * den;
  const int right = (part.right() + den) / den * den, bottom = (part.bottom() + den) / den * den;
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & QRect(QPoint(0, 0), picture);
}

}  // namespace

ImageCanvas::ImageCanvas(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // Every pixel is painted here, so the panel behind need not be.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  zoom_label_ = new QLabel(this);
  zoom_label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  zoom_label_->setStyleSheet("QLabel { background: rgba(0, 0, 0, 150); color: white; padding: 1px 4px; }");
  zoom_label_->hide();
}

void ImageCanvas::set_picture(const QImage& picture, std::optional<QPointF> anchor) {
  show_picture(Picture(PictureKind::bitmap, picture), anchor);
}

void ImageCanvas::show_picture(const Picture& picture, std::optional<QPointF> anchor) {
  if (anchor && anchor_) centre_ += *anchor - *anchor_;
  anchor_ = anchor;
  shown_ = picture;  // shared: showing a picture copies no pixels
  raster_ = QImage();
  part_ = QImage();
  part_rect_ = QRect();
  frames_.clear();
  composed_ = QImage();
  composed_ok_ = true;
  ++serial_;
  centre_ = QPointF(std::clamp(centre_.x(), 0.0, double(shown_.width())),
                    std::clamp(centre_.y(), 0.0, double(shown_.height())));
  update_zoom_label();
  update();
}

const QImage& ImageCanvas::raster() const {
  if (raster_.isNull() && !shown_.is_empty()) raster_ = shown_.raster();
  return raster_;
}

const QImage& ImageCanvas::picture() const {
  if (frames_.empty()) return raster();
  if (!composed_ok_) {
    composed_ = invertible(raster());
    for (const QRect& frame : frames_)
      for (const QRect& side : focus_sides(frame))
        if (!side.isEmpty()) invert_dotted(composed_, side);
    composed_ok_ = true;
  }
  return composed_;
}

void ImageCanvas::invert_focus_rect(int left, int top, int right, int bottom) {
  if (shown_.is_empty() || right <= left || bottom <= top) return;
  const QRect frame(left, top, right - left, bottom - top);
  // Inverting twice restores: a rectangle drawn again is taken away.
  const auto found = std::find(frames_.begin(), frames_.end(), frame);
  if (found != frames_.end())
    frames_.erase(found);
  else
    frames_.push_back(frame);
  composed_ok_ = false;
  update_frame(frame);
}

void ImageCanvas::update_frame(const QRect& frame) {
  const QRect on_canvas = picture_rect_to_canvas(view(), QRectF(frame));
  for (const QRect& side : focus_sides(on_canvas))
    if (!side.isEmpty()) update(side.adjusted(-1, -1, 1, 1) & rect());
}

CanvasView ImageCanvas::view() const {
  return make_view(shown_.size(), size(), zoom_, centre_);
}

void ImageCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const CanvasView shown = view();
  const QRect visible = shown_.is_empty() ? QRect() : shown.placed & rect();
  const QRegion background = QRegion(event->rect()) - visible;
  for (const QRect& part : background) painter.fillRect(part, palette().window());
  const QRect area = visible & event->rect();
  if (!area.isEmpty()) {
    paint_picture(painter, shown, area);
    paint_frames(painter, shown, area);
  }
  if (overlay_ && !shown_.is_empty()) {
    painter.setClipRect(event->rect());
    overlay_(painter, shown);
  }
}

// At its own size the picture is painted straight from its pixels; enlarged, its pixels are
// repeated (sharp); reduced, a smooth copy of the visible part is made once and kept.
void ImageCanvas::paint_picture(QPainter& painter, const CanvasView& shown, const QRect& area) {
  const QRect& placed = shown.placed;
  if (placed.size() == shown_.size()) {
    painter.drawImage(area.topLeft(), pixels_of(area.translated(-placed.topLeft())));
    return;
  }
  if (placed.width() > shown_.width()) {
    const QRect pixels = picture_pixels_under(shown, area);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(picture_rect_to_canvas(shown, QRectF(pixels)), pixels_of(pixels));
    return;
  }
  // The copy covers everything visible, not only this area, so that repainting a strip (a frame
  // move) finds it made.
  const QRect pixels =
      aligned_to(picture_pixels_under(shown, placed & rect()), zoom_.fit ? 1 : zoom_.den, shown_.size());
  const QRect target = picture_rect_to_canvas(shown, QRectF(pixels));
  const QImage copy = display_cache_.scaled_part(shown_, pixels, target.size(), [this] { return raster(); });
  painter.drawImage(area.topLeft(), copy, area.translated(-target.topLeft()));
}

// The picture's `pixels` for painting at 1:1 or enlarged: from its raster while that is at hand; a
// picture whose samples were let go decodes the part in view alone, with a margin around it so
// that a short pan decodes nothing.
QImage ImageCanvas::pixels_of(const QRect& pixels) const {
  if (!raster_.isNull() || shown_.samples_decoded()) return paintable_part(raster(), pixels);
  if (part_.isNull() || !part_rect_.contains(pixels)) {
    constexpr int pan_margin = 256;
    part_rect_ = pixels.adjusted(-pan_margin, -pan_margin, pan_margin, pan_margin) &
                 QRect(QPoint(0, 0), shown_.size());
    part_ = shown_.raster_part(part_rect_);
  }
  return paintable_part(part_, pixels.translated(-part_rect_.topLeft()));
}

// The frames are inverted on the screen, one canvas pixel wide along the outer edge of the
// frame's picture pixels, whatever the zoom.
void ImageCanvas::paint_frames(QPainter& painter, const CanvasView& shown, const QRect& area) const {
  if (frames_.empty()) return;
  painter.setCompositionMode(QPainter::CompositionMode_Difference);
  painter.setPen(QPen(Qt::white, 0));
  for (const QRect& frame : frames_)
    for (const QRect& side : focus_sides(picture_rect_to_canvas(shown, QRectF(frame))))
      if (side.intersects(area)) painter.drawPoints(dotted_points(side, area));
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void ImageCanvas::resizeEvent(QResizeEvent*) {
  // Copies made for the old size are of no more use.
  display_cache_.clear();
  update_zoom_label();
}

QString ImageCanvas::zoom_text() const {
  const double percent = 100.0 * view().scale_x();
  const QString amount = QString::number(percent, 'f', percent < 10 ? 1 : 0) + "%";
  return zoom_.fit ? "Fit " + amount : amount;
}

void ImageCanvas::update_zoom_label() {
  zoom_label_->setVisible(!shown_.is_empty());
  if (shown_.is_empty()) return;
  const QString text = zoom_text();
  if (text != zoom_label_->text()) {
    zoom_label_->setText(text);
    zoom_label_->adjustSize();
  }
  // The upper left corner: the window's bottom panel may cover the canvas's lower edge.
  zoom_label_->move(0, 0);
}

}  // namespace tovra
