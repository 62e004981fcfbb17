#include "platform/interval_timer.h"

#include <algorithm>
#include <limits>

namespace tovra {

namespace {
// The longest wait a QTimer takes (its interval is a signed int).
constexpr quint32 longest_wait = std::numeric_limits<int>::max();
}  // namespace

IntervalTimer::IntervalTimer(QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &IntervalTimer::leg_done);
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
  remaining_ = interval_;
  wait_next_leg();
}

// A period up to the longest wait is one repeating QTimer.  A longer one (up to about 49.7 days)
// is waited in legs of at most the longest wait, and ticks when the last leg ends.
void IntervalTimer::wait_next_leg() {
  const quint32 leg = std::min(remaining_, longest_wait);
  remaining_ -= leg;
  if (timer_.interval() != int(leg) || !timer_.isActive()) timer_.start(int(leg));
}

void IntervalTimer::leg_done() {
  if (interval_ <= longest_wait) {
    Q_EMIT timeout();
    return;
  }
  if (remaining_ == 0) {
    remaining_ = interval_;
    Q_EMIT timeout();
    // The handler may have changed the period or stopped the timer; apply() has then restarted it.
    if (!enabled_ || interval_ <= longest_wait || remaining_ != interval_) return;
  }
  wait_next_leg();
}

}  // namespace tovra
