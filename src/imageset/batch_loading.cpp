#include "imageset/batch_loading.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>

#include "codecs/picture_batch.h"
#include "imaging/raster_memory.h"
#include "imaging/sample_budget.h"

namespace {

// How long one turn of handing pictures over may last before the window gets to paint and take
// input again.
constexpr int turn_ms = 40;

}  // namespace

ProgressiveLoad::ProgressiveLoad(QObject* parent) : QObject(parent) {}

ProgressiveLoad::~ProgressiveLoad() = default;

void ProgressiveLoad::start(const QStringList& paths, Use use, Finish finish) {
  if (active()) cancel();
  paths_ = paths;
  use_ = std::move(use);
  finish_ = std::move(finish);
  next_ = 0;
  if (paths_.isEmpty()) {
    Finish done = std::move(finish_);
    if (done) done(End::completed, nullptr);
    return;
  }
  // A set that will not fit the memory budget lets go of its pictures' samples from the start.
  tovra::expect_pictures(int(paths_.size()));
  // The workers only ask for a turn on this thread (the batch, and with it the workers, ends
  // before this object does); a turn asked for after the load ended finds nothing to take.
  batch_ = std::make_unique<tovra::PictureBatch>(
      paths_, [this] { QMetaObject::invokeMethod(this, &ProgressiveLoad::take_ready, Qt::QueuedConnection); },
      read_);
  Q_EMIT progressed(0, total(), QFileInfo(paths_.first()).fileName());
}

void ProgressiveLoad::take_ready() {
  if (!batch_ || taking_) return;
  taking_ = true;
  QElapsedTimer turn;
  turn.start();
  tovra::PictureBatch* const batch = batch_.get();
  while (batch_.get() == batch && next_ < total() && batch->wait(next_, 0)) {
    const int i = next_;
    try {
      std::unique_ptr<tovra::Picture> picture = std::make_unique<tovra::Picture>(batch->take(i));
      ++next_;
      use_(i, std::move(picture));
      // The first picture is shown (and painted) by now: the other files may take the cores.
      if (i == 0 && batch_.get() == batch) batch->go_on();
    } catch (...) {
      taking_ = false;
      if (batch_.get() == batch) end(End::failed, std::current_exception());
      return;
    }
    if (turn.elapsed() > turn_ms && batch_.get() == batch && next_ < total() && batch->wait(next_, 0)) {
      // More is ready: the rest comes in a later turn, after the window's own events.
      QMetaObject::invokeMethod(this, &ProgressiveLoad::take_ready, Qt::QueuedConnection);
      break;
    }
  }
  taking_ = false;
  if (batch_.get() != batch) return;  // cancelled by what a use did
  if (next_ == total()) {
    end(End::completed);
    return;
  }
  Q_EMIT progressed(next_, total(), QFileInfo(paths_[next_]).fileName());
}

void ProgressiveLoad::cancel() {
  if (active()) end(End::cancelled);
}

void ProgressiveLoad::end(End how, std::exception_ptr failure) {
  // The batch goes first: files not yet started are never read, and those under way are given up.
  batch_.reset();
  tovra::expect_pictures(0);
  // The memory kept between the pictures of the load goes back to the system.
  tovra::release_spare_raster_memory();
  use_ = nullptr;
  Finish done = std::move(finish_);
  finish_ = nullptr;
  if (done) done(how, failure);
  Q_EMIT ended();
}

void ProgressiveLoad::wait_for_end() {
  if (!active()) return;
  QEventLoop loop;
  connect(this, &ProgressiveLoad::ended, &loop, &QEventLoop::quit);
  if (active()) loop.exec();
}
