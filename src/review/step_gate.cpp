#include "review/step_gate.h"

#include <chrono>

namespace tovra {

namespace {

// A stamp this far from the learnt relation belongs to a clock that was reset or wrapped round:
// the relation is learnt again.
constexpr qint64 clock_jump_ms = 60 * 60 * 1000;

}  // namespace

bool StepGate::admit(quint64 stamp, bool repeat, qint64 arrived) {
  qint64 pressed = arrived;
  if (stamp != 0) {
    const qint64 delay = arrived - qint64(stamp);
    if (!offset_ || delay < *offset_ || delay - *offset_ > clock_jump_ms) offset_ = delay;
    pressed = qint64(stamp) + *offset_;
  }
  return !repeat || pressed > shown_at_;
}

qint64 step_clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace tovra
