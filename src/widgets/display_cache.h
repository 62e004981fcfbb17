#pragma once
// Display-size copies of pictures, made once per picture and canvas size and reused, so that
// showing a large picture again (stepping, playback) costs no scaling.  A picture is known by its
// key (a QImage's cache key), which changes whenever its pixels can have changed, so a stale copy
// is never found.  The least recently used copies go when the copies together pass the byte budget.

#include <QImage>
#include <QSize>
#include <functional>
#include <vector>

#include "imaging/picture.h"

namespace tovra {

class DisplayCache {
 public:
  explicit DisplayCache(qint64 budget_bytes = qint64(256) << 20) : budget_(budget_bytes) {}

  // `picture` scaled smoothly to `size`: the cached copy when there is one, otherwise a new one,
  // which is kept.
  QImage scaled(const QImage& picture, QSize size);
  QImage scaled(const Picture& picture, QSize size);
  void clear() { entries_.clear(); }
  int size() const { return int(entries_.size()); }
  qint64 bytes() const;

 private:
  QImage find_or_make(qint64 key, QSize size, const std::function<QImage()>& make);

  struct Entry {
    qint64 key;
    QSize size;
    QImage copy;
  };

  std::vector<Entry> entries_;  // least recently used first
  qint64 budget_;
};

// `picture` scaled smoothly to `size`, in a format that paints without conversion.
QImage display_copy(const QImage& picture, QSize size);

}  // namespace tovra
