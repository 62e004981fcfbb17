#include "imaging/picture.h"

#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

#include "imaging/area_scaling.h"
#include "imaging/display_data.h"

namespace tovra {

namespace {

// Keys of pictures of linear data.  Negative, so that they never meet the cache key of an 8-bit
// picture's raster, which QImage counts upwards from 2^32.
qint64 new_data_key() {
  static std::atomic<qint64> last{0};
  return --last;
}

// Linear data reduced to display sizes, the least recently used first, within a byte budget.
class ReducedCopies {
 public:
  std::shared_ptr<const DisplayData> find_or_make(qint64 key, const PictureData& data, QSize size) {
    {
      const std::lock_guard lock(mutex_);
      for (auto it = copies_.begin(); it != copies_.end(); ++it) {
        if (it->key != key || it->size != size) continue;
        copies_.splice(copies_.end(), copies_, it);
        return copies_.back().copy;
      }
    }
    // Made outside the lock: two threads may make one copy twice, but never wait for each other.
    auto copy =
        std::make_shared<const DisplayData>(display_data(data, QRectF(0, 0, data.width, data.height), size));
    const std::lock_guard lock(mutex_);
    copies_.push_back({key, size, copy});
    bytes_ += bytes_of(*copy);
    while (bytes_ > budget && copies_.size() > 1) {
      bytes_ -= bytes_of(*copies_.front().copy);
      copies_.pop_front();
    }
    return copy;
  }

 private:
  static constexpr qint64 budget = qint64(128) << 20;
  static qint64 bytes_of(const DisplayData& d) { return qint64(d.values.size()) * qint64(sizeof(float)); }
  struct Entry {
    qint64 key;
    QSize size;
    std::shared_ptr<const DisplayData> copy;
  };
  std::mutex mutex_;
  std::list<Entry> copies_;
  qint64 bytes_ = 0;
};

std::shared_ptr<const DisplayData> reduced_copy(qint64 key, const PictureData& data, QSize size) {
  static ReducedCopies copies;
  return copies.find_or_make(key, data, size);
}

}  // namespace

qint64 derived_key(int tag, qint64 a, qint64 b) {
  static std::mutex mutex;
  static std::map<std::tuple<int, qint64, qint64>, qint64> keys;
  const std::lock_guard lock(mutex);
  const auto [found, added] = keys.try_emplace({tag, a, b}, 0);
  if (added) found->second = new_data_key();
  return found->second;
}

Picture::Picture(PictureKind kind, QImage samples, QByteArray original)
    : kind_(kind), samples_(std::move(samples)), original_(std::move(original)) {}

Picture::Picture(PictureKind kind, std::shared_ptr<const PictureData> data, QByteArray original)
    : kind_(kind),
      original_(std::move(original)),
      data_(std::move(data)),
      stretch_(std::make_shared<std::optional<Stretch>>(auto_stretch(*data_))),
      data_key_(new_data_key()),
      source_key_(data_key_) {}

Picture::Picture(PictureKind kind, std::shared_ptr<const PictureData> data, const Stretch& stretch,
                 qint64 key)
    : kind_(kind),
      data_(std::move(data)),
      stretch_(std::make_shared<std::optional<Stretch>>(stretch)),
      data_key_(key),
      source_key_(key) {}

Picture Picture::shown_through(const Stretch& stretch, qint64 stretch_key) const {
  if (!data_) return *this;
  Picture copy = *this;
  copy.stretch_ = std::make_shared<std::optional<Stretch>>(stretch);
  copy.data_key_ = derived_key(0, data_key_, stretch_key);
  return copy;
}

const Stretch& Picture::stretch() const {
  if (!*stretch_) *stretch_ = auto_stretch(*data_);
  return **stretch_;
}

QImage Picture::raster() const {
  if (data_) return render_stretched(*data_, stretch());
  return releasable_ ? releasable_->full() : samples_;
}

QImage Picture::scaled(QSize size) const {
  if (!data_) return smooth_scaled(releasable_ ? releasable_->at_least(size) : samples_, size);
  if (size.width() <= width() && size.height() <= height())
    return render_stretched(*reduced_copy(source_key_, *data_, size), physical_stretch(*data_, stretch()));
  return smooth_scaled(raster(), size);
}

qint64 Picture::key() const {
  if (data_) return data_key_;
  return releasable_ ? releasable_->key() : samples_.cacheKey();
}

qint64 Picture::held_bytes() const {
  qint64 bytes = samples_.sizeInBytes();
  if (releasable_ && releasable_->decoded()) bytes += releasable_->bytes();
  if (data_) bytes += data_->storage.size();
  const bool same_as_data = data_ && original_.constData() == data_->storage.constData();
  if (!owner_ && !same_as_data) bytes += original_.size();
  return bytes;
}

void Picture::assign_raster(QImage raster) {
  samples_ = std::move(raster);
  releasable_.reset();
  kind_ = PictureKind::bitmap;
  original_.clear();
  data_.reset();
  stretch_.reset();
  owner_.reset();
}

bool Picture::derive_raster(const std::function<QImage(const QImage&)>& make) {
  QImage made = make(raster());
  if (made.isNull()) return false;
  if (!releasable_ || data_) {
    assign_raster(std::move(made));
    return true;
  }
  SampleMaker again = [source = releasable_->maker(), make](int) { return make(source(1)); };
  assign_raster(QImage());
  releasable_ = std::make_shared<ReleasableSamples>(std::move(made), std::move(again));
  return true;
}

void Picture::make_releasable(SampleMaker make, PartMaker make_part) {
  make_releasable(std::move(make));
  if (!releasable_) return;
  releasable_->set_part_maker(std::move(make_part));
  releasable_->set_reduces(true);
}

QImage Picture::raster_part(const QRect& part) const {
  if (releasable_ && !data_) return releasable_->part(part);
  return raster().copy(part);
}

void Picture::make_releasable(SampleMaker make) {
  if (data_ || samples_.isNull()) return;
  releasable_ = std::make_shared<ReleasableSamples>(std::move(samples_), std::move(make));
  samples_ = QImage();
}

void Picture::cut_data(const CutArea& area) {
  if (!data_) throw PictureError("the picture holds no data to cut");
  std::shared_ptr<const PictureData> cut = tovra::cut_data(*data_, area);
  const bool shares = cut->storage.constData() == data_->storage.constData();
  stretch_ = std::make_shared<std::optional<Stretch>>();
  data_ = std::move(cut);
  data_key_ = source_key_ = new_data_key();
  original_.clear();
  if (!shares) owner_.reset();
}

void Picture::replace_data(std::shared_ptr<const PictureData> data) {
  if (!data_) throw PictureError("the picture holds no data to replace");
  stretch_ = std::make_shared<std::optional<Stretch>>();
  data_ = std::move(data);
  data_key_ = source_key_ = new_data_key();
  original_.clear();
  owner_.reset();
}

}  // namespace tovra
