#include "widgets/fitted_copies.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRectF>
#include <QRunnable>
#include <QThread>
#include <algorithm>

#include "imaging/area_scaling.h"

namespace tovra {

namespace {

// The grey of each pixel of an RGB32 copy whose pixels are all grey.
QImage one_byte_grey(const QImage& copy) {
  QImage grey(copy.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < copy.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(copy.constScanLine(y));
    uchar* to = grey.scanLine(y);
    for (int x = 0; x < copy.width(); ++x) to[x] = uchar(qBlue(from[x]));
  }
  return grey;
}

// Names the pixels behind `picture` whatever stretch they are shown through: an 8-bit picture's
// samples by their cache key; linear data by its place in memory, its layout and a few of its
// samples, so that data made later at the same place (a new cut of the same size) is not taken
// for it.
qint64 source_identity(const Picture& picture) {
  const PictureData* data = picture.data();
  if (!data) return picture.samples_key();
  quint64 h = 1469598103934665603ull;
  const auto mix = [&h](quint64 v) { h = (h ^ v) * 1099511628211ull; };
  mix(quintptr(data));
  mix(quintptr(data->storage.constData()));
  for (qint64 v : {qint64(data->offset), qint64(data->stride), qint64(data->width), qint64(data->height),
                   qint64(data->channels), qint64(data->type)})
    mix(quint64(v));
  if (data->sample_count() == 0) return qint64(h);
  for (int i = 0; i < 8; ++i) {
    const unsigned char* row = data->row(int(qint64(data->height - 1) * i / 7));
    for (int k = 0; k < 8; ++k) mix(row[(data->row_bytes() - 1) * k / 7]);
  }
  return qint64(h);
}

bool reduces(const Picture& picture, QSize size) {
  return size.width() <= picture.width() && size.height() <= picture.height();
}

}  // namespace

QSize FittedCopies::Reduction::size() const {
  return compact ? QSize(compact->width, compact->height) : QSize(plain.width, plain.height);
}

qint64 FittedCopies::Reduction::bytes() const {
  return compact ? compact->bytes() : qint64(plain.values.size() * sizeof(float));
}

QImage FittedCopies::Reduction::render(const Stretch& stretch) const {
  return compact ? render_stretched(*compact, stretch, true) : render_stretched(plain, stretch, true);
}

std::shared_ptr<const FittedCopies::Reduction> FittedCopies::reduce(const Picture& picture, QSize size) {
  auto reduction = std::make_shared<Reduction>();
  reduction->plain = display_data(*picture.data(), QRectF(QPointF(), QSizeF(picture.size())), size);
  // The whole frame was read for it: a frame used in place in its file gives its pages back.
  picture.release_pages();
  reduction->compact = compact_display_data(reduction->plain, sample_step(*picture.data()));
  if (reduction->compact) reduction->plain = {};
  return reduction;
}

QImage fitted_copy(const Picture& picture, QSize size) {
  // Made as the kept copies are, so that a copy made at once and one made on the pool are the same.
  if (picture.data() && reduces(picture, size))
    return FittedCopies::reduce(picture, size)->render(physical_stretch(*picture.data(), picture.stretch()));
  const QImage copy = picture.scaled(size);
  return !picture.data() && picture.grey_samples() ? one_byte_grey(copy) : copy;
}

FittedCopies::FittedCopies(QObject* parent) : QObject(parent) {
  pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

FittedCopies::~FittedCopies() {
  pool_.clear();
  pool_.waitForDone();
}

FittedCopies::Made FittedCopies::make(const Picture& picture, const std::optional<Stretch>& stretch,
                                      QSize size, std::shared_ptr<const Reduction> reduced) {
  if (!picture.data() || !stretch || !reduces(picture, size)) return {fitted_copy(picture, size), nullptr};
  if (!reduced) reduced = reduce(picture, size);
  return {reduced->render(*stretch), reduced};
}

std::shared_ptr<const FittedCopies::Reduction> FittedCopies::reduction_for(const Entry& entry,
                                                                           const Picture& picture,
                                                                           QSize size) const {
  if (!picture.data() || entry.source != source_identity(picture) || !entry.reduced) return nullptr;
  return entry.reduced->size() == size ? entry.reduced : nullptr;
}

void FittedCopies::request(Slot slot, const Picture& picture, QSize size, bool first) {
  Entry& entry = entries_[slot];
  if (!entry.copy.isNull() && entry.key == picture.key() && entry.size == size) {
    cancel(entry);
    return;
  }
  // Asked already: a job for it runs or waits, and asking again would throw its work away.
  if (entry.pending && entry.wanted_key == picture.key() && entry.wanted_size == size) return;
  cancel(entry);
  entry.wanted_key = picture.key();
  entry.wanted_size = size;
  entry.pending = true;
  ++pending_;
  const quint64 ticket = ++*entry.ticket;
  // The stretch is settled here: a picture computes it once, on this thread.
  std::optional<Stretch> stretch;
  if (picture.data()) stretch = physical_stretch(*picture.data(), picture.stretch());
  const qint64 source = source_identity(picture);
  auto job = [this, slot, ticket, picture, stretch, size, source, current = entry.ticket,
              reduced = reduction_for(entry, picture, size)] {
    if (*current != ticket) return;  // asked again, or made at once, since
    Made made = make(picture, stretch, size, reduced);
    QMetaObject::invokeMethod(this, [this, slot, ticket, key = picture.key(), source, size, made] {
      keep(slot, ticket, key, source, size, made, true);
    });
  };
  pool_.start(QRunnable::create(std::move(job)), first ? 1 : 0);
}

void FittedCopies::keep(Slot slot, quint64 ticket, qint64 key, qint64 source, QSize size, Made result,
                        bool tell) {
  const auto found = entries_.find(slot);
  if (found == entries_.end() || *found->second.ticket != ticket) return;
  Entry& entry = found->second;
  entry.key = key;
  entry.size = size;
  entry.copy = std::move(result.copy);
  if (result.reduced) {
    entry.source = source;
    entry.reduced = std::move(result.reduced);
  }
  if (entry.pending) --pending_;
  entry.pending = false;
  if (tell) Q_EMIT made(slot);
}

void FittedCopies::cancel(Entry& entry) {
  ++*entry.ticket;
  if (entry.pending) --pending_;
  entry.pending = false;
}

QImage FittedCopies::ready(Slot slot, const Picture& picture, QSize size) const {
  const auto found = entries_.find(slot);
  if (found == entries_.end()) return {};
  const Entry& entry = found->second;
  return entry.key == picture.key() && entry.size == size ? entry.copy : QImage();
}

QImage FittedCopies::make_now(Slot slot, const Picture& picture, QSize size) {
  if (QImage copy = ready(slot, picture, size); !copy.isNull()) return copy;
  Entry& entry = entries_[slot];
  std::optional<Stretch> stretch;
  if (picture.data()) stretch = physical_stretch(*picture.data(), picture.stretch());
  const quint64 ticket = ++*entry.ticket;
  if (!entry.pending) ++pending_;  // keep() counts it made
  entry.pending = true;
  keep(slot, ticket, picture.key(), source_identity(picture), size,
       make(picture, stretch, size, reduction_for(entry, picture, size)), false);
  return entry.copy;
}

QImage FittedCopies::stand_in(Slot slot, const Picture& picture) const {
  const auto found = entries_.find(slot);
  return found != entries_.end() && found->second.key == picture.key() ? found->second.copy : QImage();
}

void FittedCopies::forget(Slot slot) {
  const auto found = entries_.find(slot);
  if (found == entries_.end()) return;
  cancel(found->second);
  entries_.erase(found);
}

void FittedCopies::forget_unless(const std::function<bool(Slot)>& keep) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (keep(it->first)) {
      ++it;
    } else {
      cancel(it->second);
      it = entries_.erase(it);
    }
  }
}

qint64 FittedCopies::bytes() const {
  qint64 total = 0;
  for (const auto& [slot, entry] : entries_) {
    total += entry.copy.sizeInBytes();
    if (entry.reduced) total += entry.reduced->bytes();
  }
  return total;
}

void FittedCopies::wait() {
  for (int before = -1; pending_ > 0 && pending_ != before;) {
    before = pending_;
    pool_.waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }
}

}  // namespace tovra
