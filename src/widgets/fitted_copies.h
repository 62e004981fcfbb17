#pragma once
// The copies of a set's images at the size the fitted view shows them: one for every image, made
// once and kept while the image is in the set, so that stepping and playback in the fitted view
// only paint.  Copies are made by a pool of threads, the shown image's before the others; a copy
// whose picture, stretch or size is no longer the one asked for is made again there and never
// taken for the new one.  Grey pictures keep one byte a pixel.  Beside the copy of a picture of
// linear data its reduction to the copy's size is kept, so that a new stretch only renders the
// reduction again (a few milliseconds an image) and never reads the data.
//
// An image is known by a slot (its record), whose picture the caller gives with each request.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "imaging/display_data.h"
#include "imaging/picture.h"
#include "imaging/stretch.h"

namespace tovra {

// `picture` reduced smoothly to `size` (no larger than the picture on either side), as the fitted
// view shows it: Grayscale8 for grey pictures, else RGB32 (premultiplied ARGB32 with
// transparency).  The same pixels as Picture::scaled.
QImage fitted_copy(const Picture& picture, QSize size);

class FittedCopies : public QObject {
  Q_OBJECT

 public:
  using Slot = const void*;

  explicit FittedCopies(QObject* parent = nullptr);
  ~FittedCopies() override;  // waits for the copies being made

  // Asks for `slot`'s copy of `picture` at `size`: nothing happens when it is made or being made;
  // otherwise it is made on the pool, before the copies asked without `first`.
  void request(Slot slot, const Picture& picture, QSize size, bool first = false);
  // The copy of `picture` at `size` for `slot` when it is made; null otherwise.
  QImage ready(Slot slot, const Picture& picture, QSize size) const;
  // The copy of `picture` at `size` for `slot`, made now on this thread when it is not made yet
  // (and kept); the reduction of linear data kept for it is used when it has that size.
  QImage make_now(Slot slot, const Picture& picture, QSize size);
  // A copy of the very picture through the very stretch at another size (the canvas was resized
  // and the new copy is not made yet); null when there is none.
  QImage stand_in(Slot slot, const Picture& picture) const;
  void forget(Slot slot);
  // Forgets every slot for which `keep` is false.
  void forget_unless(const std::function<bool(Slot)>& keep);

  // Copies asked for and not made yet.
  int pending() const { return pending_; }
  int size() const { return int(entries_.size()); }
  qint64 bytes() const;
  // Waits until every copy asked for is made and kept (for tests and measurements).
  void wait();

 Q_SIGNALS:
  // The copy for `slot` asked for last is made.
  void made(tovra::FittedCopies::Slot slot);

 private:
  struct Made {
    QImage copy;
    std::shared_ptr<const DisplayData> reduced;
  };
  struct Entry {
    qint64 key = 0;  // Picture::key of the copy
    QSize size;
    QImage copy;
    qint64 source = 0;  // names the data the reduction was made from
    std::shared_ptr<const DisplayData> reduced;
    // The copy asked for last and not made yet: its key and size, and its ticket, which a later
    // request or a copy made at once takes away, so that a job for it stops or its copy is dropped.
    qint64 wanted_key = 0;
    QSize wanted_size;
    std::shared_ptr<std::atomic<quint64>> ticket = std::make_shared<std::atomic<quint64>>(0);
    bool pending = false;
  };

  static Made make(const Picture& picture, const std::optional<Stretch>& stretch, QSize size,
                   std::shared_ptr<const DisplayData> reduced);
  std::shared_ptr<const DisplayData> reduction_for(const Entry& entry, const Picture& picture,
                                                   QSize size) const;
  // Keeps a copy made for the request holding `ticket`, and tells when `tell`.
  void keep(Slot slot, quint64 ticket, qint64 key, qint64 source, QSize size, Made result, bool tell);
  void cancel(Entry& entry);

  std::unordered_map<Slot, Entry> entries_;
  int pending_ = 0;
  QThreadPool pool_;
};

}  // namespace tovra
