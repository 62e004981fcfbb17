/*
 * Keeps a picture as linear data, as an 8-bit raster or as samples that can be let go and made
 * again, and renders it whole, scaled or in part. A chosen stretch takes precedence; without one,
 * linear data takes its measured automatic stretch and 8-bit samples show as stored. Reductions of
 * stretchable pictures happen before the stretch, and those made from linear data or a held raster
 * go through a process-wide cache, so a new stretch reuses them. Copies of a picture share their
 * measurements, so methods that replace the content install a new measuring state and drop the old
 * stretch.
 */
#include "imaging/picture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "imaging/area_scaling.h"
#include "imaging/display_data.h"
#include "imaging/raster_memory.h"

namespace tovra {

namespace {

// Keys of pictures of linear data.  Negative, so that they never meet the cache key of an 8-bit
// picture's raster, which QImage counts upwards from 2^32.
qint64 new_data_key() {
  // The first key is -1; the atomic step gives threads making pictures at the same time different
  // keys.
  static std::atomic<qint64> last{0};
  return --last;
}

// Linear data reduced to display sizes, the least recently used first, within a byte budget.
class ReducedCopies {
 public:
  // Entries match on key and size together, so the key must stand for the unstretched data alone.
  // The caller shares ownership of the copy, which therefore outlives its eviction from the list.
  std::shared_ptr<const DisplayData> find_or_make(qint64 key, const PictureData& data, QSize size) {
    {
      const std::lock_guard lock(mutex_);
      for (auto it = copies_.begin(); it != copies_.end(); ++it) {
        if (it->key != key || it->size != size) continue;
        // A hit moves to the back, which leaves the least recently used entry at the front for
        // eviction.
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
    // The newest copy stays even when it alone exceeds the budget: 4000 x 3000 pixels in three
    // channels take 144,000,000 bytes against 134,217,728, and remain until another copy is added.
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

// The kinds whose 8-bit rasters are photographs that a stretch may be given to.
bool photograph(PictureKind kind) {
  return kind == PictureKind::bitmap || kind == PictureKind::jpeg || kind == PictureKind::png ||
         kind == PictureKind::tiff;
}

// An 8-bit raster's samples seen as picture data, the raster kept alive with them: grey as one
// channel, colour as three, transparency as four (alpha last, as data holds it).
std::shared_ptr<const PictureData> raster_as_data(const QImage& samples) {
  struct Held {
    QImage raster;
    PictureData data;
  };
  auto held = std::make_shared<Held>();
  const QImage::Format format = samples.format();
  // Grayscale8 and RGB888 are taken without conversion; other formats become three or four bytes
  // per pixel, so that the samples can be read as plain interleaved bytes.
  held->raster = format == QImage::Format_Grayscale8 || format == QImage::Format_RGB888 ? samples
                 : samples.hasAlphaChannel() ? samples.convertToFormat(QImage::Format_RGBA8888)
                                             : samples.convertToFormat(QImage::Format_RGB888);
  PictureData& data = held->data;
  const QImage& raster = held->raster;
  data.type = SampleType::u8;
  data.width = raster.width();
  data.height = raster.height();
  data.channels = raster.format() == QImage::Format_Grayscale8 ? 1
                  : raster.format() == QImage::Format_RGB888   ? 3
                                                               : 4;
  // fromRawData copies nothing: the storage points into the raster, which must live and stay
  // unchanged as long as the data is used.
  data.storage =
      QByteArray::fromRawData(reinterpret_cast<const char*>(raster.constBits()), int(raster.sizeInBytes()));
  // The line length can exceed the pixels' bytes, as QImage pads its rows: five RGB888 pixels take
  // 15 bytes but usually 16 per line.
  data.stride = raster.bytesPerLine();
  // The returned pointer shows only the data but owns the whole of Held, so the raster is freed
  // with the last user of the data.
  return std::shared_ptr<const PictureData>(held, &held->data);
}

// What samples let go of look like as data, without the samples: their type, size and channels.
std::shared_ptr<const PictureData> data_header(const ReleasableSamples& samples) {
  auto data = std::make_shared<PictureData>();
  const QImage::Format format = samples.format();
  data->type = SampleType::u8;
  data->width = samples.size().width();
  data->height = samples.size().height();
  // A one-pixel image of the same format is asked about alpha, so the samples need not be decoded
  // for it.
  data->channels = format == QImage::Format_Grayscale8      ? 1
                   : format == QImage::Format_RGB888        ? 3
                   : QImage(1, 1, format).hasAlphaChannel() ? 4
                                                            : 3;
  // The storage stays empty, so rows must not be read through this header; stretch_samples() gives
  // the pixels.
  data->stride = data->width * data->channels;
  return data;
}

// What a stretch shows an 8-bit picture's samples through when none is chosen: as they are.
const Stretch& as_stored() {
  static const Stretch stretch = Stretch::from_points(0, 127.5, 255);
  return stretch;
}

}  // namespace

// Held through a shared pointer, so that copies of a picture measure once between them. A
// once_flag cannot be set back, which is why new content needs a new Measured.
struct Picture::Measured {
  std::once_flag viewed;
  std::shared_ptr<const PictureData> view;  // an 8-bit picture's raster as data
  // Separate from `viewed`, because measuring calls stretch_data() within its own call_once; one
  // flag for both would wait for itself.
  std::once_flag measured;
  StretchMeasures measures;
};

// The same three numbers give the same key for the life of the process. Here tag 0 marks stretched
// linear data, 1 stretched 8-bit samples and 2 the source of reduced copies, so equal numbers in
// different roles do not meet.
qint64 derived_key(int tag, qint64 a, qint64 b) {
  static std::mutex mutex;
  static std::map<std::tuple<int, qint64, qint64>, qint64> keys;
  const std::lock_guard lock(mutex);
  const auto [found, added] = keys.try_emplace({tag, a, b}, 0);
  if (added) found->second = new_data_key();
  return found->second;
}

Picture::Picture(PictureKind kind, QImage samples, QByteArray original)
    : kind_(kind),
      samples_(std::move(samples)),
      original_(std::move(original)),
      measured_(std::make_shared<Measured>()) {}

// source_key_ is initialised from data_key_, so data_key_ must be declared before it in the class.
Picture::Picture(PictureKind kind, std::shared_ptr<const PictureData> data, QByteArray original)
    : kind_(kind),
      original_(std::move(original)),
      data_(std::move(data)),
      measured_(std::make_shared<Measured>()),
      data_key_(new_data_key()),
      source_key_(data_key_) {
  // Measured at construction, so that later calls of stretch() find the automatic stretch ready.
  stretch_measures();
}

// Nothing is measured here, as stretch() returns the given one. The key also finds reduced copies,
// so equal keys must mean the same data.
Picture::Picture(PictureKind kind, std::shared_ptr<const PictureData> data, const Stretch& stretch,
                 qint64 key)
    : kind_(kind),
      data_(std::move(data)),
      measured_(std::make_shared<Measured>()),
      given_(stretch),
      data_key_(key),
      source_key_(key) {}

// Null means that the picture cannot be stretched. For releasable samples the result is a header
// without pixels, good for size, type and channels only.
const PictureData* Picture::stretch_data() const {
  if (data_) return data_.get();
  if (!photograph(kind_) || !measured_) return nullptr;
  if (releasable_) {
    // Only what the samples are, never the samples themselves, which may be let go at any time.
    std::call_once(measured_->viewed, [&] { measured_->view = data_header(*releasable_); });
    return measured_->view.get();
  }
  if (samples_.isNull()) return nullptr;
  std::call_once(measured_->viewed, [&] { measured_->view = raster_as_data(samples_); });
  return measured_->view.get();
}

std::shared_ptr<const PictureData> Picture::stretch_samples() const {
  if (data_) return data_;
  // This call also fills the view that the last line returns.
  if (!stretch_data()) return nullptr;
  if (releasable_) return raster_as_data(releasable_->full());
  return measured_->view;
}

const StretchMeasures& Picture::stretch_measures() const {
  if (!stretch_data()) throw PictureError("the picture holds no samples to stretch");
  // If measuring throws, call_once leaves the flag unset and the next call tries again.
  std::call_once(measured_->measured, [&] { measured_->measures = measure_stretch(*stretch_samples()); });
  return measured_->measures;
}

// The copy shares samples and measurements with this picture and keeps its source_key_, so reduced
// copies of linear data serve every stretch. Equal stretch keys must stand for equal stretches,
// since the picture's key is derived from them.
Picture Picture::shown_through(const Stretch& stretch, qint64 stretch_key) const {
  if (!stretch_data()) return *this;
  Picture copy = *this;
  copy.given_ = stretch;
  const qint64 samples_key = releasable_ ? releasable_->key() : samples_.cacheKey();
  copy.data_key_ = derived_key(data_ ? 0 : 1, data_ ? data_key_ : samples_key, stretch_key);
  return copy;
}

const Stretch& Picture::stretch() const {
  if (given_) return *given_;
  if (!data_) return as_stored();
  return stretch_measures().automatic;
}

QImage Picture::raster() const {
  if (data_ && data_->mosaic) return debayered_raster();
  if (data_) return render_stretched(*data_, stretch());
  if (given_ && stretch_data()) return render_stretched(*stretch_samples(), *given_);
  return releasable_ ? releasable_->full() : samples_;
}

QImage Picture::debayered_raster() const {
  // In bands of rows, so that the colours in floating point never take more than a band's memory.
  const Stretch shown = physical_stretch(*data_, stretch());
  QImage image = new_raster(width(), height(), QImage::Format_RGB32);
  if (image.isNull()) throw PictureError("not enough memory for the picture's rendering");
  // A picture of 1000 rows is made in bands of 256, 256, 256 and 232.
  constexpr int band = 256;
  for (int top = 0; top < height(); top += band) {
    const int rows = std::min(band, height() - top);
    const QImage part = render_stretched(*data_, shown, QRectF(0, top, width(), rows), QSize(width(), rows));
    // The rows can be copied whole because both images are RGB32 and equally wide.
    for (int y = 0; y < rows; ++y)
      std::memcpy(image.scanLine(top + y), part.constScanLine(y), size_t(part.bytesPerLine()));
  }
  return image;
}

// Plain rasters are scaled directly. Stretchable pictures are reduced first and stretched
// afterwards; when either side grows, the full rendering is made and then enlarged.
QImage Picture::scaled(QSize size) const {
  const bool stretched_raster = !data_ && given_ && stretch_data();
  if (!data_ && !stretched_raster)
    return smooth_scaled(releasable_ ? releasable_->at_least(size) : samples_, size);
  const bool reduces = size.width() <= width() && size.height() <= height();
  if (reduces && releasable_) {
    // Reduced from the copy decoded for this size, the same pixels whether or not the full
    // samples are decoded now.
    const std::shared_ptr<const PictureData> small = raster_as_data(releasable_->at_least(size));
    // The decoded copy may differ from the size asked for, so its own whole area is reduced to
    // exactly that size.
    const DisplayData reduced = display_data(*small, QRectF(0, 0, small->width, small->height), size);
    return render_stretched(reduced, physical_stretch(*small, stretch()));
  }
  if (reduces) {
    const PictureData& data = *stretch_data();
    // source_key_ rather than key(), which changes with the stretch and would miss the cached
    // copy.
    const qint64 source = data_ ? source_key_ : derived_key(2, samples_.cacheKey(), 0);
    return render_stretched(*reduced_copy(source, data, size), physical_stretch(data, stretch()));
  }
  return smooth_scaled(raster(), size);
}

qint64 Picture::key() const {
  if (data_ || given_) return data_key_;
  return releasable_ ? releasable_->key() : samples_.cacheKey();
}

qint64 Picture::held_bytes() const {
  qint64 bytes = samples_.sizeInBytes();
  if (releasable_ && releasable_->decoded()) bytes += releasable_->bytes();
  if (data_) bytes += data_->storage.size();
  // Data may lie in the original bytes themselves; they are then counted once.
  const bool same_as_data = data_ && original_.constData() == data_->storage.constData();
  if (!owner_ && !same_as_data) bytes += original_.size();
  return bytes;
}

void Picture::assign_raster(QImage raster) {
  samples_ = std::move(raster);
  releasable_.reset();
  // photograph() accepts a bitmap, so the new raster can be given a stretch again.
  kind_ = PictureKind::bitmap;
  original_.clear();
  data_.reset();
  measured_ = std::make_shared<Measured>();
  given_.reset();
  owner_.reset();
  release_pages_ = nullptr;
}

// A null result from `make` leaves the picture as it was and returns false.
bool Picture::derive_raster(const std::function<QImage(const QImage&)>& make) {
  QImage made = make(raster());
  if (made.isNull()) return false;
  if (!releasable_ || data_) {
    assign_raster(std::move(made));
    return true;
  }
  // Captures the old maker before assign_raster() drops it. The new maker ignores the reduction
  // asked of it and always starts from source(1).
  SampleMaker again = [source = releasable_->maker(), make](int) { return make(source(1)); };
  assign_raster(QImage());
  releasable_ = std::make_shared<ReleasableSamples>(std::move(made), std::move(again));
  return true;
}

void Picture::make_releasable(SampleMaker make, PartMaker make_part) {
  make_releasable(std::move(make));
  // The call above does nothing for linear data or a null raster, so there may be no samples to
  // set up.
  if (!releasable_) return;
  releasable_->set_part_maker(std::move(make_part));
  releasable_->set_reduces(true);
}

// Unlike key(), this does not change with the stretch; linear data gives 0.
qint64 Picture::samples_key() const {
  if (data_) return 0;
  return releasable_ ? releasable_->key() : samples_.cacheKey();
}

bool Picture::grey_samples() const {
  if (data_) return data_->channels == 1;
  const QImage::Format format = releasable_ ? releasable_->format() : samples_.format();
  return format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16 ||
         (format == QImage::Format_Indexed8 && samples_.isGrayscale());
}

// Releasable samples are asked for the part alone; the other kinds render the whole picture and
// copy the part out.
QImage Picture::raster_part(const QRect& part) const {
  if (releasable_ && !data_ && given_)
    return render_stretched(*raster_as_data(releasable_->part(part)), *given_);
  if (releasable_ && !data_) return releasable_->part(part);
  return raster().copy(part);
}

void Picture::make_releasable(SampleMaker make) {
  if (data_ || samples_.isNull()) return;
  // The pixels move over instead of being copied, so held_bytes() does not count them twice.
  releasable_ = std::make_shared<ReleasableSamples>(std::move(samples_), std::move(make));
  samples_ = QImage();
}

void Picture::cut_data(const CutArea& area) {
  if (!data_) throw PictureError("the picture holds no data to cut");
  std::shared_ptr<const PictureData> cut = tovra::cut_data(*data_, area);
  // Compared before data_ is replaced below. A cut that begins at the same storage keeps owner_
  // and release_pages_; one with its own storage drops them.
  const bool shares = cut->storage.constData() == data_->storage.constData();
  measured_ = std::make_shared<Measured>();
  given_.reset();
  data_ = std::move(cut);
  // A new key for both, so that reduced copies of the uncut data are not found for the cut.
  data_key_ = source_key_ = new_data_key();
  original_.clear();
  if (!shares) {
    owner_.reset();
    release_pages_ = nullptr;
  }
}

void Picture::replace_data(std::shared_ptr<const PictureData> data) {
  if (!data_) throw PictureError("the picture holds no data to replace");
  measured_ = std::make_shared<Measured>();
  // Without a given stretch the new data takes its automatic one, measured when first asked for.
  given_.reset();
  data_ = std::move(data);
  data_key_ = source_key_ = new_data_key();
  original_.clear();
  owner_.reset();
  release_pages_ = nullptr;
}

}  // namespace tovra
