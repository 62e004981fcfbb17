#include "widgets/image_canvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <array>
#include <cstring>

#include "imaging/raster_memory.h"
#include "widgets/canvas_geometry.h"

namespace tovra {

ImageCanvas::ImageCanvas(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // Every pixel is painted here, so the panel behind need not be.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void ImageCanvas::set_picture(const QImage& picture) {
  show_picture(Picture(PictureKind::bitmap, picture));
}

void ImageCanvas::show_picture(const Picture& picture) {
  shown_ = picture;  // shared, so showing a picture copies no pixels
  picture_ = QImage();
  drawn_ = false;
  ++serial_;
  // Scaled when next painted, so that a picture replaced before any paint costs nothing.
  scaled_stale_ = true;
  update();
}

const QImage& ImageCanvas::picture() const {
  if (picture_.isNull() && !shown_.is_empty()) picture_ = shown_.raster();
  return picture_;
}

void ImageCanvas::picture_changed() {
  drawn_ = true;
  rebuild_scaled();
  update();
}

QRect ImageCanvas::shown_rect() const {
  return fit_and_centre(picture_size(), size());
}

// A picture as it was given is scaled through the cache; one that has been drawn on is scaled
// afresh and not kept, since no other showing will ask for it.
void ImageCanvas::rebuild_scaled() {
  scaled_stale_ = false;
  const QRect shown = shown_rect();
  if (shown_.is_empty() || shown.isEmpty() || shown.size() == picture_size()) {
    scaled_ = QImage();
    return;
  }
  scaled_ = drawn_ ? display_copy(picture_, shown.size()) : display_cache_.scaled(shown_, shown.size());
}

void ImageCanvas::ensure_scaled() {
  if (scaled_stale_) rebuild_scaled();
}

void ImageCanvas::paintEvent(QPaintEvent* event) {
  ensure_scaled();
  QPainter painter(this);
  const QRect shown = shown_.is_empty() ? QRect() : shown_rect();
  const QRegion background = QRegion(event->rect()) - shown;
  for (const QRect& part : background) painter.fillRect(part, palette().window());
  if (shown.isEmpty()) return;
  painter.drawImage(shown.topLeft(), scaled_.isNull() ? picture() : scaled_);
}

void ImageCanvas::resizeEvent(QResizeEvent*) {
  // Copies made for the old size are of no more use.
  display_cache_.clear();
  scaled_stale_ = true;
}

namespace {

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

}  // namespace

QRect ImageCanvas::to_canvas(QRect picture_rect) const {
  const QRect shown = shown_rect();
  if (shown_.is_empty() || shown.isEmpty()) return {};
  const double sx = double(shown.width()) / shown_.width();
  const double sy = double(shown.height()) / shown_.height();
  return QRect(
      QPoint(shown.left() + int(picture_rect.left() * sx), shown.top() + int(picture_rect.top() * sy)),
      QPoint(shown.left() + int((picture_rect.right() + 1) * sx),
             shown.top() + int((picture_rect.bottom() + 1) * sy)));
}

void ImageCanvas::invert_focus_rect(int left, int top, int right, int bottom) {
  if (shown_.is_empty()) return;
  ensure_scaled();
  take_own_copy();
  for (const QRect& side : focus_sides(left, top, right, bottom)) {
    if (side.isEmpty()) continue;
    invert_dotted(picture_, side);
    update(to_canvas(side).adjusted(-1, -1, 1, 1));
  }
  if (!scaled_.isNull()) {
    // The shown copy gets the same rectangle at its own scale, so the frame stays visible.
    const QRect shown = shown_rect();
    const QRect mapped =
        to_canvas(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))).translated(-shown.topLeft());
    for (const QRect& side : focus_sides(mapped.left(), mapped.top(), mapped.right(), mapped.bottom()))
      if (!side.isEmpty()) invert_dotted(scaled_, side);
  }
}

void ImageCanvas::take_own_copy() {
  drawn_ = true;
  picture();
  const QImage::Format format = picture_.format();
  if (format != QImage::Format_Grayscale8 && format != QImage::Format_RGB888 && picture_.depth() != 32)
    picture_ =
        picture_.convertToFormat(picture_.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (picture_.isDetached()) return;
  // The first drawing on a shown picture copies it, since the record's picture must not change.
  // The copy goes into fresh large-raster memory: Qt's own copy of a camera-sized picture spends
  // most of its time faulting in new pages, a pause felt at the first frame on every image.
  QImage own = new_raster(picture_.width(), picture_.height(), picture_.format());
  if (own.isNull() || own.bytesPerLine() != picture_.bytesPerLine()) {
    picture_.detach();
    return;
  }
  std::memcpy(own.bits(), picture_.constBits(), size_t(picture_.sizeInBytes()));
  own.setColorTable(picture_.colorTable());
  own.setDotsPerMeterX(picture_.dotsPerMeterX());
  own.setDotsPerMeterY(picture_.dotsPerMeterY());
  picture_ = std::move(own);
}

void ImageCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) left_pressed_ = true;
  Q_EMIT mouse_pressed(event->button(), event->position().toPoint());
}

void ImageCanvas::mouseMoveEvent(QMouseEvent* event) {
  Q_EMIT mouse_moved(event->position().toPoint());
}

void ImageCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !left_pressed_) return;
  left_pressed_ = false;
  if (rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

}  // namespace tovra
