// The gate of the step keys: which presses of a held key are steps and which waited in the queue
// while a step was being shown, judged by the window system's time of each press.

#include <QtTest>

#include "review/step_gate.h"

class StepGateTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void presses_data();
  void presses();
};

// Each row is a sequence of events, "p" a press of its own and "r" a repeat, each with its stamp
// and arrival, "s" a step shown at a time; `admitted` lists what each press gave, in order.
void StepGateTest::presses_data() {
  QTest::addColumn<QString>("events");
  QTest::addColumn<QString>("admitted");
  // The window's clock runs 5000 ahead of the stamps; a step took 400 ms to show.
  QTest::newRow("repeats queued during a slow step are dropped")
      << "p 1000 6000, s 6400, r 1030 6401, r 1060 6402, r 1390 6403, r 1420 6420"
      << "1 0 0 0 1";
  QTest::newRow("a press of its own always steps") << "p 1000 6000, s 6400, p 1030 6401"
                                                   << "1 1";
  // The first press arrived late: the quicker arrivals that follow correct the clocks' relation.
  QTest::newRow("the least delay teaches the clocks")
      << "p 1000 6300, s 6400, r 1450 6451, s 6460, r 1455 6470"
      << "1 1 0";
  QTest::newRow("without stamps the arrival counts") << "p 0 6000, s 6400, r 0 6401"
                                                     << "1 1";
  // The window system's clock wrapped round: its relation is learnt again.
  QTest::newRow("a clock that jumps") << "p 4000000000 6000, s 6400, r 200 6500"
                                      << "1 1";
}

void StepGateTest::presses() {
  QFETCH(QString, events);
  QFETCH(QString, admitted);
  tovra::StepGate gate;
  QStringList results;
  for (const QString& event : events.split(", ")) {
    const QStringList parts = event.split(' ');
    if (parts[0] == "s") {
      gate.stepped(parts[1].toLongLong());
      continue;
    }
    results << (gate.admit(parts[1].toULongLong(), parts[0] == "r", parts[2].toLongLong()) ? "1" : "0");
  }
  QCOMPARE(results.join(' '), admitted);
}

QTEST_GUILESS_MAIN(StepGateTest)
#include "test_step_gate.moc"
