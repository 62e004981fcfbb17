#include "alignment/alignment_geometry.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "imaging/picture.h"
#include "imaging/raster_memory.h"

namespace {

int clamp_to_int(qint64 value) {
  return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// The offset of one axis: the picture's margin where it is shown whole at its own size.
int axis_offset(int placed_start, int placed_length, int picture_length, int canvas_length) {
  return placed_length == picture_length && placed_length <= canvas_length ? placed_start : 0;
}

// A cut that keeps most of its source shares the source's pixels instead of copying them: a
// read-only view of the rectangle that keeps the source alive.  Writing to the view copies it
// first, as for any shared picture, so neither the source nor the cut can change the other.
// Copying every picture into fresh memory would cost several times a plain copy, most of it in
// first touching that memory.
QImage shared_cut(const QImage& raster, qint64 left, qint64 top, qint64 width, qint64 height) {
  auto* keeper = new QImage(raster);
  const uchar* first = keeper->constBits() + top * keeper->bytesPerLine() + left * (keeper->depth() / 8);
  return QImage(
      first, int(width), int(height), keeper->bytesPerLine(), keeper->format(),
      [](void* kept) { delete static_cast<QImage*>(kept); }, keeper);
}

QImage cuttable(const QImage& source) {
  switch (source.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
      return source;
    default:
      return source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  }
}

}  // namespace

StoredPoint stored_point(QPoint pixel, const tovra::CanvasView& view) {
  const int left =
      axis_offset(view.placed.left(), view.placed.width(), view.picture.width(), view.canvas.width());
  const int top =
      axis_offset(view.placed.top(), view.placed.height(), view.picture.height(), view.canvas.height());
  return {clamp_to_int(qint64(pixel.x()) + left), clamp_to_int(qint64(pixel.y()) + top), left, top};
}

StoredPoint canvas_to_point(QPoint at, const tovra::CanvasView& view) {
  return stored_point(tovra::picture_pixel_at(view, at), view);
}

double snap_radius(double scale) {
  constexpr double picture_pixels = 5, screen_pixels = 6;
  return scale > 0 ? std::max(picture_pixels, screen_pixels / scale) : picture_pixels;
}

CropExtents crop_extents(const std::vector<ChainEntry>& chain) {
  qint64 left = chain.front().px, top = chain.front().py;
  qint64 right = qint64(chain.front().width) - chain.front().px;
  qint64 base = qint64(chain.front().height) - chain.front().py;
  for (const ChainEntry& e : chain) {
    left = std::min<qint64>(left, e.px);
    top = std::min<qint64>(top, e.py);
    right = std::min(right, qint64(e.width) - e.px);
    base = std::min(base, qint64(e.height) - e.py);
  }
  return {clamp_to_int(left), clamp_to_int(right), clamp_to_int(top), clamp_to_int(base)};
}

EdgeRect target_rect_for(const CropExtents& extents) {
  return {0, 0, clamp_to_int(qint64(extents.left) + extents.right),
          clamp_to_int(qint64(extents.top) + extents.base)};
}

EdgeRect source_rect_for(int px, int py, const CropExtents& extents) {
  return {clamp_to_int(qint64(px) - extents.left), clamp_to_int(qint64(py) - extents.top),
          clamp_to_int(qint64(px) + extents.right), clamp_to_int(qint64(py) + extents.base)};
}

QImage cut_picture(const QImage& source, const EdgeRect& source_rect, const EdgeRect& target_rect) {
  const qint64 width = qint64(target_rect.right) - target_rect.left;
  const qint64 height = qint64(target_rect.bottom) - target_rect.top;
  if (width <= 0 || height <= 0) return {};
  if (width > tovra::max_picture_side || height > tovra::max_picture_side ||
      width * height > tovra::max_picture_pixels)
    throw tovra::PictureError(QString("A cut of %1 x %2 pixels is larger than any picture can be")
                                  .arg(width)
                                  .arg(height)
                                  .toStdString());

  // A cut keeps its source's depth (grey, RGB888, 32-bit); other formats are cut as 32-bit rasters,
  // so that black and a row copy mean the same for every picture.
  const QImage raster = cuttable(source);
  const QImage::Format format = raster.format();
  const int pixel_bytes = raster.depth() / 8;

  // The part of the cut that falls inside the source, in source pixels.
  const qint64 x0 = std::max<qint64>(source_rect.left, 0);
  const qint64 y0 = std::max<qint64>(source_rect.top, 0);
  const qint64 x1 = std::min<qint64>(qint64(source_rect.left) + width, raster.width());
  const qint64 y1 = std::min<qint64>(qint64(source_rect.top) + height, raster.height());
  const bool covered =
      x0 == source_rect.left && y0 == source_rect.top && x1 - x0 == width && y1 - y0 == height;
  if (covered && 2 * width * height >= qint64(raster.width()) * raster.height())
    return shared_cut(raster, x0, y0, width, height);

  QImage cut = tovra::new_raster(int(width), int(height), format);
  if (cut.isNull()) throw tovra::PictureError("Not enough memory for the cut of a picture");
  if (!covered) cut.fill(pixel_bytes == 4 ? 0xff000000u : 0u);
  if (x0 >= x1 || y0 >= y1) return cut;
  const size_t row_bytes = size_t(x1 - x0) * pixel_bytes;
  const int dx = int(x0 - source_rect.left);
  for (qint64 y = y0; y < y1; ++y) {
    const uchar* from = raster.constScanLine(int(y)) + x0 * pixel_bytes;
    uchar* to = cut.scanLine(int(y - source_rect.top)) + qint64(dx) * pixel_bytes;
    std::memcpy(to, from, row_bytes);
  }
  return cut;
}
