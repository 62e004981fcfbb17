#include "imaging/sample_budget.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <list>

#include "imaging/area_scaling.h"

namespace tovra {

namespace {

qint64 physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? qint64(pages) * page : qint64(8) << 30;
}

std::atomic<qint64> budget_set{0};

qint64 new_samples_key() {
  // Positive and below QImage's own cache keys (which count from 2^32), so that the key of
  // releasable samples never meets a raster's or a picture of linear data's (negative).
  static std::atomic<qint64> last{0};
  return ++last;
}

// The decoded samples in the order they were used, the least recently used first.
class Registry {
 public:
  static Registry& instance() {
    static Registry registry;
    return registry;
  }

  void add(ReleasableSamples* samples) {
    {
      const std::lock_guard lock(mutex_);
      ++count_;
      wanted_ += samples->bytes();
      if (expected_ > 0) --expected_;
    }
    used(samples);
  }
  void remove(ReleasableSamples* samples) {
    const std::lock_guard lock(mutex_);
    --count_;
    wanted_ -= samples->bytes();
    forget(samples);
  }
  // `samples` were used now: decoded, they count as the most recently used.  The list holds
  // exactly the decoded samples, and held_ their bytes.
  void used(ReleasableSamples* samples) {
    bool added = false;
    {
      const std::lock_guard lock(mutex_);
      const bool listed = forget(samples);
      if (samples->decoded()) {
        used_.push_back(samples);
        held_ += samples->bytes();
        added = !listed;
      }
    }
    if (added) trim(samples);
  }
  void expect(int count) {
    const std::lock_guard lock(mutex_);
    expected_ = std::max(0, count);
  }
  // Takes `samples` off the list; true when they were on it.
  bool forget(ReleasableSamples* samples) {
    const auto it = std::find(used_.begin(), used_.end(), samples);
    if (it == used_.end()) return false;
    held_ -= samples->bytes();
    used_.erase(it);
    return true;
  }
  qint64 held() const {
    const std::lock_guard lock(mutex_);
    return held_;
  }
  qint64 wanted() const {
    const std::lock_guard lock(mutex_);
    return wanted_;
  }

  // Lets samples go, the least recently used first, down to the budget while the whole set fits
  // it, and down to the small cache once it does not.  `keep` is spared.
  void trim(const ReleasableSamples* keep) {
    const qint64 budget = picture_memory_budget();
    const std::lock_guard lock(mutex_);
    const qint64 coming = count_ > 0 ? expected_ * (wanted_ / count_) : 0;
    const qint64 limit = wanted_ + coming <= budget ? budget : std::max<qint64>(budget / 8, 1);
    for (auto it = used_.begin(); held_ > limit && it != used_.end();) {
      ReleasableSamples* samples = *it;
      const qint64 freed = samples == keep ? 0 : samples->release();
      if (freed == 0) {
        ++it;
        continue;
      }
      held_ -= freed;
      it = used_.erase(it);
    }
  }

 private:
  mutable std::mutex mutex_;
  std::list<ReleasableSamples*> used_;
  qint64 held_ = 0;
  qint64 wanted_ = 0;
  qint64 count_ = 0;
  qint64 expected_ = 0;
};

}  // namespace

qint64 picture_memory_budget() {
  const qint64 set = budget_set;
  return set > 0 ? set : physical_memory() / 4;
}

qint64 picture_memory_budget_setting() {
  return budget_set;
}

void set_picture_memory_budget(qint64 bytes) {
  budget_set = std::max<qint64>(0, bytes);
  Registry::instance().trim(nullptr);
}

qint64 picture_memory_held() {
  return Registry::instance().held();
}

qint64 picture_memory_wanted() {
  return Registry::instance().wanted();
}

void expect_pictures(int count) {
  Registry::instance().expect(count);
}

ReleasableSamples::ReleasableSamples(QImage samples, SampleMaker make)
    : size_(samples.size()),
      format_(samples.format()),
      bytes_(samples.sizeInBytes()),
      key_(new_samples_key()),
      make_(std::move(make)),
      samples_(std::move(samples)) {
  Registry::instance().add(this);
}

ReleasableSamples::~ReleasableSamples() {
  Registry::instance().remove(this);
}

bool ReleasableSamples::decoded() const {
  const std::lock_guard lock(mutex_);
  return !samples_.isNull();
}

QImage ReleasableSamples::full() {
  QImage samples;
  {
    const std::lock_guard lock(mutex_);
    if (samples_.isNull()) {
      QImage made = make_(1);
      if (made.size() != size_ || made.format() != format_)
        made = made.scaled(size_).convertToFormat(format_);
      samples_ = std::move(made);
    }
    samples = samples_;
  }
  Registry::instance().used(this);
  return samples;
}

QImage ReleasableSamples::at_least(QSize size) {
  if (!reduces_) return full();
  int reduction = 8;
  while (reduction > 1 &&
         (size_.width() / reduction < size.width() || size_.height() / reduction < size.height()))
    reduction /= 2;
  if (reduction == 1) return full();
  QImage samples;
  {
    const std::lock_guard lock(mutex_);
    samples = samples_;
  }
  // Shared, not copied: the samples may be let go meanwhile without harm to this reduction.
  if (!samples.isNull()) return box_reduced(samples, reduction);
  return make_(reduction);
}

QImage ReleasableSamples::part(const QRect& part) {
  {
    const std::lock_guard lock(mutex_);
    if (!samples_.isNull()) return samples_.copy(part);
  }
  if (make_part_) return make_part_(part);
  return full().copy(part);
}

qint64 ReleasableSamples::release() {
  const std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock() || samples_.isNull()) return 0;
  samples_ = QImage();
  return bytes_;
}

}  // namespace tovra
