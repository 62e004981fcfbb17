#pragma once
// Display-size copies of pictures, or of the part of a picture that a zoomed view shows, made
// once per picture, part and size and reused, so that showing a large picture again (stepping,
// playback) costs no scaling.  A picture is known by its key (Picture::key, or a QImage's cache
// key), which changes whenever its pixels can have changed, so a stale copy is never found.  The
// least recently used copies go when the copies together pass the byte budget.

#include <QImage>
#include <QRect>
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
  QImage scaled(const QImage& picture, QSize size) { return scaled_part(picture, picture.rect(), size); }
  // The part `part` of `picture` scaled smoothly to `size`, cached alike.
  QImage scaled_part(const QImage& picture, const QRect& part, QSize size);
  // The part `part` of `picture` scaled smoothly to `size`, cached alike.  The whole picture is
  // scaled from its samples or data with no full-size copy; a part is scaled from `raster`, the
  // picture's pixels at their own size, asked for only when no copy is cached.
  QImage scaled_part(const Picture& picture, const QRect& part, QSize size,
                     const std::function<QImage()>& raster);
  void clear() { entries_.clear(); }
  int size() const { return int(entries_.size()); }
  qint64 bytes() const;

 private:
  QImage find_or_make(qint64 key, const QRect& part, QSize size, const std::function<QImage()>& make);

  struct Entry {
    qint64 key;
    QRect part;
    QSize size;
    QImage copy;
  };

  std::vector<Entry> entries_;  // least recently used first
  qint64 budget_;
};

// `picture` scaled smoothly to `size`, in a format that paints without conversion.
QImage display_copy(const QImage& picture, QSize size);

// The part `part` of `picture` (within it) in a format that paints without conversion: a view
// on the picture's own pixels when it has that format already, otherwise a converted copy of
// the part alone.  The picture must outlive a view.
QImage paintable_part(const QImage& picture, const QRect& part);

}  // namespace tovra
