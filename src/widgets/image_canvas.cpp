#include "widgets/image_canvas.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QResizeEvent>
#include <algorithm>
#include <array>

#include "widgets/panner.h"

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
  connect(&fitted_copies_, &FittedCopies::made, this, [this](FittedCopies::Slot slot) {
    if (slot == slot_ && slot_ && zoom_.fit) update();
  });
  setMouseTracking(true);
  // A click on the picture takes the keyboard from a field typed in, so that the window's keys
  // (stepping, playing, the crop frame) work again.
  setFocusPolicy(Qt::ClickFocus);
  // Every pixel is painted here, so the panel behind need not be.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  zoom_label_ = new QLabel(this);
  zoom_label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  zoom_label_->setStyleSheet("QLabel { background: rgba(0, 0, 0, 150); color: white; padding: 1px 4px; }");
  zoom_label_->hide();
  panner_ = new Panner(this);
  connect(panner_, &Panner::moved_to, this, &ImageCanvas::pan_to_overview);
}

void ImageCanvas::set_picture(const QImage& picture, std::optional<QPointF> anchor) {
  show_picture(Picture(PictureKind::bitmap, picture), anchor);
}

void ImageCanvas::show_picture(const Picture& picture, std::optional<QPointF> anchor,
                               FittedCopies::Slot slot) {
  if (anchor && anchor_) centre_ += *anchor - *anchor_;
  anchor_ = anchor;
  shown_ = picture;  // shared: showing a picture copies no pixels
  slot_ = slot;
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

// The pixels `pixels` (within the picture) as an 8-bit raster of their own.  Linear data with no
// rendering made yet renders that part alone, through the same stretch, so that a set of camera
// frames looked at closely renders a canvas of pixels a step, not a whole frame.
QImage ImageCanvas::raster_of(QRect pixels) const {
  if (raster_.isNull() && shown_.data() && !pixels.isEmpty()) {
    const std::unique_ptr<PictureData> part =
        cut_data(*shown_.data(), CutArea{pixels.x(), pixels.y(), pixels.width(), pixels.height()});
    return render_stretched(*part, shown_.stretch());
  }
  // A picture whose samples were let go decodes the part in view alone, with a margin around it
  // so that a short pan decodes nothing.
  const bool by_part = raster_.isNull() && !shown_.data() && !shown_.samples_decoded() && !pixels.isEmpty();
  if (by_part && (part_.isNull() || !part_rect_.contains(pixels))) {
    constexpr int pan_margin = 256;
    part_rect_ = pixels.adjusted(-pan_margin, -pan_margin, pan_margin, pan_margin) &
                 QRect(QPoint(0, 0), shown_.size());
    part_ = shown_.raster_part(part_rect_);
  }
  const QImage& whole = by_part ? part_ : raster();
  if (by_part) pixels.translate(-part_rect_.topLeft());
  if (pixels == whole.rect()) return whole;
  const bool whole_bytes = whole.depth() % 8 == 0 && whole.colorCount() == 0;
  if (!whole_bytes) return whole.copy(pixels);
  // A view on the part: the picture outlives the painting that uses it.
  return QImage(
      whole.constBits() + qint64(pixels.top()) * whole.bytesPerLine() + pixels.left() * (whole.depth() / 8),
      pixels.width(), pixels.height(), whole.bytesPerLine(), whole.format());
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
  if (paint_fitted(painter, shown, area)) return;
  const QRect& placed = shown.placed;
  if (placed.size() == shown_.size()) {
    const QRect pixels = area.translated(-placed.topLeft());
    painter.drawImage(area.topLeft(), paintable_part(raster_of(pixels), QRect(QPoint(), pixels.size())));
    return;
  }
  if (placed.width() > shown_.width()) {
    const QRect pixels = picture_pixels_under(shown, area);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(picture_rect_to_canvas(shown, QRectF(pixels)),
                      paintable_part(raster_of(pixels), QRect(QPoint(), pixels.size())));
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

// An image of the set fitted to the canvas below its own size is painted from its fitted copy.
// While that copy is being made again for a new canvas size, the copy for the former size stands
// in, scaled; a copy through another stretch or of other pixels never does: the copy is then made
// at once (for linear data whose reduction is kept, only rendered).
bool ImageCanvas::paint_fitted(QPainter& painter, const CanvasView& shown, const QRect& area) {
  const QRect& placed = shown.placed;
  if (!slot_ || !zoom_.fit || placed.width() >= shown_.width()) return false;
  QImage copy = fitted_copies_.ready(slot_, shown_, placed.size());
  if (copy.isNull()) {
    const QImage stand_in = fitted_copies_.stand_in(slot_, shown_);
    if (!stand_in.isNull()) {
      fitted_copies_.request(slot_, shown_, placed.size(), true);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      painter.drawImage(placed, stand_in);
      return true;
    }
    copy = fitted_copies_.make_now(slot_, shown_, placed.size());
  }
  painter.drawImage(area.topLeft(), copy, area.translated(-placed.topLeft()));
  return true;
}

void ImageCanvas::keep_fitted_copy(FittedCopies::Slot slot, const Picture& picture, bool first) {
  const QRect placed = fit_and_centre(picture.size(), size());
  if (picture.is_empty() || placed.isEmpty() || placed.width() >= picture.width()) {
    fitted_copies_.forget(slot);
    return;
  }
  fitted_copies_.request(slot, picture, placed.size(), first);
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

void ImageCanvas::resizeEvent(QResizeEvent* event) {
  // Copies made for the old size are of no more use; fitted copies stand in until they are made
  // again.
  display_cache_.clear();
  update_zoom_label();
  if (event->size() != event->oldSize()) Q_EMIT fitted_size_changed();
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
  update_panner();
}

}  // namespace tovra
