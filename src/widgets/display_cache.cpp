#include "widgets/display_cache.h"

#include <algorithm>

#include "imaging/area_scaling.h"

namespace tovra {

namespace {

bool paints_without_conversion(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

QImage::Format paint_format(const QImage& image) {
  return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// A view on the part `part` of `picture`, whose pixels are whole bytes (grey, RGB888, 32-bit);
// scaling a part reads only that part, so no copy of it is needed.
QImage part_view(const QImage& picture, const QRect& part) {
  const uchar* first =
      picture.constBits() + qint64(part.top()) * picture.bytesPerLine() + part.left() * (picture.depth() / 8);
  return QImage(first, part.width(), part.height(), picture.bytesPerLine(), picture.format());
}

// The part `part` of `picture` scaled smoothly to `size`, never a view on `picture`'s pixels.
QImage scaled_copy_of_part(const QImage& picture, const QRect& part, QSize size) {
  if (part == picture.rect()) return display_copy(picture, size);
  const bool whole_bytes = picture.depth() % 8 == 0 && picture.colorCount() == 0;
  const QImage source = whole_bytes ? part_view(picture, part) : paintable_part(picture, part);
  QImage copy = display_copy(source, size);
  // A part shown at its own size may come back as the view itself, which must not outlive the
  // picture in the cache.
  if (copy.constBits() == source.constBits()) copy = copy.copy();
  return copy;
}

}  // namespace

QImage display_copy(const QImage& picture, QSize size) {
  return smooth_scaled(picture, size);
}

QImage paintable_part(const QImage& picture, const QRect& part) {
  if (part == picture.rect() && paints_without_conversion(picture.format())) return picture;
  if (paints_without_conversion(picture.format())) return part_view(picture, part);
  return picture.copy(part).convertToFormat(paint_format(picture));
}

qint64 DisplayCache::bytes() const {
  qint64 total = 0;
  for (const Entry& entry : entries_) total += entry.copy.sizeInBytes();
  return total;
}

QImage DisplayCache::scaled_part(const QImage& picture, const QRect& part, QSize size) {
  return find_or_make(picture.cacheKey(), part, size,
                      [&] { return scaled_copy_of_part(picture, part, size); });
}

QImage DisplayCache::scaled_part(const Picture& picture, const QRect& part, QSize size,
                                 const std::function<QImage()>& raster) {
  return find_or_make(picture.key(), part, size, [&] {
    if (part == QRect(QPoint(0, 0), picture.size())) return picture.scaled(size);
    return scaled_copy_of_part(raster(), part, size);
  });
}

QImage DisplayCache::find_or_make(qint64 key, const QRect& part, QSize size,
                                  const std::function<QImage()>& make) {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.key == key && e.part == part && e.size == size;
  });
  if (found != entries_.end()) {
    std::rotate(found, found + 1, entries_.end());  // now the most recently used
    return entries_.back().copy;
  }
  QImage copy = make();
  entries_.push_back({key, part, size, copy});
  qint64 total = bytes();
  while (total > budget_ && entries_.size() > 1) {
    total -= entries_.front().copy.sizeInBytes();
    entries_.erase(entries_.begin());
  }
  return copy;
}

}  // namespace tovra
