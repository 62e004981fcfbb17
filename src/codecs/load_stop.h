#pragma once
// A load of several files can be given up part way: the user cancels it, or a file before this
// one failed.  The thread that reads a file for such a load is told so through a flag, which the
// readers' long waits (the FITS decoder process) look at, so that giving a load up never waits
// for a reader that hangs.

#include <atomic>

namespace tovra {

// While it lives, the files read on this thread belong to a load that is given up once `stop`
// becomes true.
class LoadStopScope {
 public:
  explicit LoadStopScope(const std::atomic<bool>* stop);
  ~LoadStopScope();
  LoadStopScope(const LoadStopScope&) = delete;
  LoadStopScope& operator=(const LoadStopScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// True when the load this thread reads for has been given up; false outside any load.
bool load_stopped();

}  // namespace tovra
