// The playback timer: a period of 0 never fires, and periods longer than a QTimer can wait keep
// their full length, waited in legs.

#include <QSignalSpy>
#include <QtTest>
#include <limits>

#include "platform/interval_timer.h"

// Sets a period and the enabled flag on tovra::IntervalTimer and reads the result back through its
// getters. The two are separate inputs: the timer runs only when it is enabled and its period is
// not 0. interval() must return the full unsigned 32-bit period, while wait() gives the length of
// one leg, which cannot exceed the int limit. The second test lets real ticks arrive through the
// event loop.
class IntervalTimerTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void periods_data();
  void periods();
  void ticks_arrive_and_stop();
};

void IntervalTimerTest::periods_data() {
  QTest::addColumn<quint32>("period");
  QTest::addColumn<bool>("running");
  QTest::addColumn<int>("first_wait");
  const int longest = std::numeric_limits<int>::max();
  QTest::newRow("zero never fires") << 0u << false << 0;
  QTest::newRow("one millisecond") << 1u << true << 1;
  QTest::newRow("longest single wait") << quint32(longest) << true << longest;
  // 2147483648 ms is one more than an int holds, so the first leg is 2147483647 ms although
  // interval() still reports the whole period.
  QTest::newRow("one beyond, waited in legs") << quint32(longest) + 1 << true << longest;
  QTest::newRow("largest unsigned period") << std::numeric_limits<quint32>::max() << true << longest;
}

void IntervalTimerTest::periods() {
  QFETCH(quint32, period);
  QFETCH(bool, running);
  QFETCH(int, first_wait);
  tovra::IntervalTimer timer;
  timer.set_interval(period);
  timer.set_enabled(true);
  QCOMPARE(timer.interval(), period);
  QCOMPARE(timer.running(), running);
  // The wait is compared for running timers only; the 0 in the zero row is a filler.
  if (running) QCOMPARE(timer.wait(), first_wait);
  timer.set_enabled(false);
  QVERIFY(!timer.running());
}

void IntervalTimerTest::ticks_arrive_and_stop() {
  tovra::IntervalTimer timer;
  QSignalSpy ticks(&timer, &tovra::IntervalTimer::timeout);
  timer.set_interval(1);
  timer.set_enabled(true);
  QTRY_VERIFY(ticks.count() >= 3);
  timer.set_interval(0);  // enabled, but a period of 0 stops the ticks
  QVERIFY(timer.enabled());
  QVERIFY(!timer.running());
}

QTEST_GUILESS_MAIN(IntervalTimerTest)
#include "test_interval_timer.moc"
