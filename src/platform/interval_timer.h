#pragma once
// A repeating timer with a period in milliseconds, where a period of 0 keeps it from firing
// (a QTimer with period 0 would fire continuously).  Setting the same period or the same enabled
// state again changes nothing; setting a different period restarts the count from that moment.
// Ticks do not pile up: ticks that fall due while the program is busy arrive as one.

#include <QObject>
#include <QTimer>

namespace tovra {

class IntervalTimer : public QObject {
  Q_OBJECT

 public:
  explicit IntervalTimer(QObject* parent = nullptr);

  quint32 interval() const { return interval_; }
  bool enabled() const { return enabled_; }
  void set_interval(quint32 milliseconds);
  void set_enabled(bool enabled);
  // Whether ticks are actually being delivered (enabled with a non-zero period).
  bool running() const { return timer_.isActive(); }
  // How long the underlying wait is, in milliseconds: the period itself, or for a period longer
  // than a QTimer can wait, the leg of it now being waited.
  int wait() const { return timer_.interval(); }

 Q_SIGNALS:
  void timeout();

 private:
  void apply();
  void wait_next_leg();
  void leg_done();

  QTimer timer_;
  quint32 interval_ = 1000;
  quint32 remaining_ = 0;  // of a long period, what is still to wait after the current leg
  bool enabled_ = false;
};

}  // namespace tovra
