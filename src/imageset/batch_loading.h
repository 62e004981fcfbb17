#pragma once
// Loading several image files for the set while the window goes on: the files are decoded on
// every core and handed over in their order from the event loop, each as soon as it and all the
// files before it are decoded, so that the first image can be shown while the rest still load.

#include <QObject>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

#include "imaging/picture.h"

namespace tovra {
class PictureBatch;
}

class ProgressiveLoad : public QObject {
  Q_OBJECT

 public:
  enum class End { completed, cancelled, failed };
  using Use = std::function<void(int, std::unique_ptr<tovra::Picture>)>;
  using Finish = std::function<void(End, std::exception_ptr)>;

  explicit ProgressiveLoad(QObject* parent = nullptr);
  // A load still under way is given up without its `finish` being called.
  ~ProgressiveLoad() override;
  ProgressiveLoad(const ProgressiveLoad&) = delete;
  ProgressiveLoad& operator=(const ProgressiveLoad&) = delete;

  // Starts reading `paths` and returns at once.  From the event loop, `use(i, picture)` gets the
  // picture of file i, strictly in the order of `paths`; then `finish` is called once.  A file that
  // cannot be loaded, or a `use` that throws, ends the load there: the files before it stay used,
  // nothing after it is used, and `finish(failed, failure)` gets what was thrown.  An empty list
  // finishes at once.  Only one load runs at a time: a load under way is cancelled first.
  void start(const QStringList& paths, Use use, Finish finish);
  bool active() const { return batch_ != nullptr; }
  // The files used so far and the files of the load.
  int used() const { return next_; }
  int total() const { return paths_.size(); }
  // Ends the load under way: the files used so far stay used; `finish(cancelled)`.
  void cancel();
  // How files are read, for loads started from now on (load_picture by default; tests hold a
  // file back with it, as a slow disk would).
  void set_reader(std::function<tovra::Picture(const QString&)> read) { read_ = std::move(read); }
  // Runs the event loop until no load is under way (for callers that need the whole set, such as
  // an export from the command line).
  void wait_for_end();

 Q_SIGNALS:
  // After each step: `used` of `total` files are in, the next one being `next_name`.
  void progressed(int used, int total, const QString& next_name);
  void ended();

 private:
  void take_ready();
  void end(End how, std::exception_ptr failure = nullptr);

  QStringList paths_;
  Use use_;
  Finish finish_;
  std::function<tovra::Picture(const QString&)> read_;
  std::unique_ptr<tovra::PictureBatch> batch_;
  int next_ = 0;
  bool taking_ = false;  // inside take_ready, so that a use that runs the event loop does not re-enter
};
