#pragma once
// Several image files read and decoded at once on every core, their pictures handed out in the
// files' order.  The workers keep only a few files ahead of the one taken last, so that a long
// set's decoded pictures never pile up faster than they are taken.  The workers only read and decode
// (load_picture); whoever takes the pictures decides what to do with them, one after another, on its own
// thread.

#include <QMutex>
#include <QStringList>
#include <QThreadPool>
#include <QWaitCondition>
#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "imaging/picture.h"

namespace tovra {

class PictureBatch {
 public:
  // Reads one file into a picture, or throws; load_picture unless told otherwise.
  using Reader = std::function<Picture(const QString&)>;
  // Starts reading the files, in their order, on as many threads as there are cores.  `decoded`,
  // when given, is called on the worker's thread each time a file is decoded or has failed.
  explicit PictureBatch(QStringList paths, std::function<void()> decoded = {}, Reader read = {});
  // Files not yet started are never read; those under way are given up (a FITS decoder process
  // is stopped), waited for and dropped.
  ~PictureBatch();
  PictureBatch(const PictureBatch&) = delete;
  PictureBatch& operator=(const PictureBatch&) = delete;

  // The first file is decoded alone, so that it is in (and can be shown) as soon as one core can
  // make it; the others start once go_on is called (the first was shown) or a later file is taken.
  void go_on();

  int size() const { return int(paths_.size()); }
  const QString& path(int i) const { return paths_[i]; }
  // Waits at most `timeout_ms` for file `i`; true once it is decoded or has failed.
  bool wait(int i, int timeout_ms);
  // The picture of file `i`, waiting for it; throws what reading or decoding it threw.  Each file
  // is taken once.
  Picture take(int i);

 private:
  struct Result {
    std::optional<Picture> picture;
    std::exception_ptr failure;
    bool done = false;
  };
  void decode(int i);

  QStringList paths_;
  std::function<void()> decoded_;
  Reader read_;
  std::vector<Result> results_;  // guarded by mutex_
  QMutex mutex_;
  QWaitCondition finished_;
  QWaitCondition room_;      // a file was taken: the workers may go further ahead
  int taken_ = 0;            // files taken so far; guarded by mutex_
  int ahead_ = 1;            // how many files past the taken ones may be decoded
  bool first_alone_ = true;  // the files after the first wait for go_on; guarded by mutex_
  std::atomic<bool> stopped_{false};
  QThreadPool pool_;
};

}  // namespace tovra
