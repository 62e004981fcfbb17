#include "widgets/display_cache.h"

#include <algorithm>

namespace tovra {

namespace {

bool paints_without_conversion(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

QImage::Format paint_format(const QImage& image) {
  return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

}  // namespace

QImage display_copy(const QImage& picture, QSize size) {
  QImage copy = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage::Format fast = paint_format(copy);
  return copy.format() == fast ? copy : copy.convertToFormat(fast);
}

QImage paintable_part(const QImage& picture, const QRect& part) {
  if (part == picture.rect() && paints_without_conversion(picture.format())) return picture;
  if (paints_without_conversion(picture.format())) {
    // Scaling or painting a part reads only that part, so the part is a view, not a copy.
    const uchar* first = picture.constBits() + qint64(part.top()) * picture.bytesPerLine() + part.left() * 4;
    return QImage(first, part.width(), part.height(), picture.bytesPerLine(), picture.format());
  }
  return picture.copy(part).convertToFormat(paint_format(picture));
}

qint64 DisplayCache::bytes() const {
  qint64 total = 0;
  for (const Entry& entry : entries_) total += entry.copy.sizeInBytes();
  return total;
}

QImage DisplayCache::scaled_part(const QImage& picture, const QRect& part, QSize size) {
  const qint64 key = picture.cacheKey();
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.key == key && e.part == part && e.size == size;
  });
  if (found != entries_.end()) {
    std::rotate(found, found + 1, entries_.end());  // now the most recently used
    return entries_.back().copy;
  }
  const QImage source = part == picture.rect() ? picture : paintable_part(picture, part);
  QImage copy = display_copy(source, size);
  // A part shown at its own size comes back as the view itself, which must not outlive the
  // picture in the cache.
  if (source.constBits() != picture.constBits() && copy.constBits() == source.constBits()) copy = copy.copy();
  entries_.push_back({key, part, size, copy});
  qint64 total = bytes();
  while (total > budget_ && entries_.size() > 1) {
    total -= entries_.front().copy.sizeInBytes();
    entries_.erase(entries_.begin());
  }
  return copy;
}

}  // namespace tovra
