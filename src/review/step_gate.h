#pragma once
// Keeps a held step key from replaying, after it is let go, the steps that queued up while the
// window was busy showing the previous one (a difference of camera frames takes a while).  A
// repeated press made before the last step was shown is dropped; a press of its own always steps.
//
// A key press carries the window system's time of the press, on a clock of its own; the gate
// learns how that clock stands to the window's from the presses that arrive at once (the least
// delay seen).

#include <QtGlobal>
#include <limits>
#include <optional>

namespace tovra {

class StepGate {
 public:
  // Whether to step for a key press made at `stamp` (window-system milliseconds; 0 when unknown,
  // then taken as made when it arrived), repeating a held key when `repeat`, arrived at `arrived`
  // (milliseconds on the clock that stepped() is given).
  bool admit(quint64 stamp, bool repeat, qint64 arrived);
  // A step is taken and shown, at `now`.
  void stepped(qint64 now) { shown_at_ = now; }

 private:
  std::optional<qint64> offset_;  // the least of arrival less stamp seen
  qint64 shown_at_ = std::numeric_limits<qint64>::min();
};

// The window's clock for the gate: milliseconds of a steady clock.
qint64 step_clock_ms();

}  // namespace tovra
