#include "platform/interval_timer.h"

#include <limits>

namespace tovra {

IntervalTimer::IntervalTimer(QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &IntervalTimer::timeout);
}

void IntervalTimer::set_interval(quint32 milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  apply();
}

void IntervalTimer::set_enabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  apply();
}

void IntervalTimer::apply() {
  timer_.stop();
  if (!enabled_ || interval_ == 0) return;
  // QTimer takes a signed int; longer periods are clamped to the longest it can wait.
  const quint32 longest = std::numeric_limits<int>::max();
  timer_.start(int(std::min(interval_, longest)));
}

}  // namespace tovra
