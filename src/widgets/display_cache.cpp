#include "widgets/display_cache.h"

#include <algorithm>

#include "imaging/area_scaling.h"

namespace tovra {

QImage display_copy(const QImage& picture, QSize size) {
  return smooth_scaled(picture, size);
}

qint64 DisplayCache::bytes() const {
  qint64 total = 0;
  for (const Entry& entry : entries_) total += entry.copy.sizeInBytes();
  return total;
}

QImage DisplayCache::scaled(const QImage& picture, QSize size) {
  return find_or_make(picture.cacheKey(), size, [&] { return display_copy(picture, size); });
}

QImage DisplayCache::scaled(const Picture& picture, QSize size) {
  return find_or_make(picture.key(), size, [&] { return picture.scaled(size); });
}

QImage DisplayCache::find_or_make(qint64 key, QSize size, const std::function<QImage()>& make) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.key == key && e.size == size; });
  if (found != entries_.end()) {
    std::rotate(found, found + 1, entries_.end());  // now the most recently used
    return entries_.back().copy;
  }
  QImage copy = make();
  entries_.push_back({key, size, copy});
  qint64 total = bytes();
  while (total > budget_ && entries_.size() > 1) {
    total -= entries_.front().copy.sizeInBytes();
    entries_.erase(entries_.begin());
  }
  return copy;
}

}  // namespace tovra
