/*
 * Decodes a list of files on a thread pool and hands the results out by index. Each worker waits
 * until its file falls within a window past the furthest one taken, then stores a picture or an
 * exception in that file's slot. Taking a result moves the window on and rethrows a stored
 * exception on the caller's thread.
 */
#include "codecs/picture_batch.h"

#include <QThread>

#include "codecs/load_stop.h"
#include "codecs/picture_codec.h"

namespace tovra {

PictureBatch::PictureBatch(QStringList paths, std::function<void()> decoded, Reader read)
    : paths_(std::move(paths)),
      decoded_(std::move(decoded)),
      read_(read ? std::move(read) : Reader(load_picture)),
      results_(size_t(paths_.size())) {
  const int threads = std::max(1, QThread::idealThreadCount());
  pool_.setMaxThreadCount(threads);
  // With 8 threads this is 18: files 0 to 17 may decode before any is taken, once the first no
  // longer runs alone.
  ahead_ = 2 * threads + 2;
  for (int i = 0; i < size(); ++i) pool_.start([this, i] { decode(i); });
}

void PictureBatch::go_on() {
  QMutexLocker lock(&mutex_);
  first_alone_ = false;
  room_.wakeAll();
}

PictureBatch::~PictureBatch() {
  {
    QMutexLocker lock(&mutex_);
    // Set under the mutex, so a worker about to wait cannot miss the wake-up.
    stopped_ = true;
    room_.wakeAll();
  }
  pool_.clear();
  pool_.waitForDone();
}

void PictureBatch::decode(int i) {
  {
    QMutexLocker lock(&mutex_);
    while (!stopped_ && (i >= taken_ + ahead_ || (i > 0 && first_alone_))) room_.wait(&mutex_);
  }
  Result result;
  const LoadStopScope scope(&stopped_);
  if (!stopped_) {
    try {
      result.picture = read_(paths_.at(i));
    } catch (...) {
      result.failure = std::current_exception();
    }
  }
  result.done = true;
  QMutexLocker lock(&mutex_);
  results_[size_t(i)] = std::move(result);
  finished_.wakeAll();
  // The mutex is not recursive, so it is released before the callback, which may then call wait.
  lock.unlock();
  if (decoded_) decoded_();
}

bool PictureBatch::wait(int i, int timeout_ms) {
  QMutexLocker lock(&mutex_);
  // Any file's finish ends this wait, so false can come before the timeout.
  if (!results_[size_t(i)].done) finished_.wait(&mutex_, QDeadlineTimer(timeout_ms));
  return results_[size_t(i)].done;
}

Picture PictureBatch::take(int i) {
  QMutexLocker lock(&mutex_);
  if (i > 0 && first_alone_) {
    first_alone_ = false;
    room_.wakeAll();
  }
  while (!results_[size_t(i)].done) finished_.wait(&mutex_);
  Result result = std::move(results_[size_t(i)]);
  // Done stays true, so a second take throws instead of waiting forever.
  results_[size_t(i)] = Result{std::nullopt, nullptr, true};
  taken_ = std::max(taken_, i + 1);
  room_.wakeAll();
  lock.unlock();
  if (result.failure) std::rethrow_exception(result.failure);
  if (!result.picture) throw PictureError("the picture was taken already");
  return std::move(*result.picture);
}

}  // namespace tovra
