#include "widgets/display_cache.h"

#include <algorithm>

namespace tovra {

QImage display_copy(const QImage& picture, QSize size) {
  QImage copy = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage::Format fast =
      copy.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  return copy.format() == fast ? copy : copy.convertToFormat(fast);
}

qint64 DisplayCache::bytes() const {
  qint64 total = 0;
  for (const Entry& entry : entries_) total += entry.copy.sizeInBytes();
  return total;
}

QImage DisplayCache::scaled(const QImage& picture, QSize size) {
  const qint64 key = picture.cacheKey();
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.key == key && e.size == size; });
  if (found != entries_.end()) {
    std::rotate(found, found + 1, entries_.end());  // now the most recently used
    return entries_.back().copy;
  }
  QImage copy = display_copy(picture, size);
  entries_.push_back({key, size, copy});
  qint64 total = bytes();
  while (total > budget_ && entries_.size() > 1) {
    total -= entries_.front().copy.sizeInBytes();
    entries_.erase(entries_.begin());
  }
  return copy;
}

}  // namespace tovra
