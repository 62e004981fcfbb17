// Where the window goes at start-up, over arrangements of monitors given as rectangles: the
// monitor chosen for a stored index, the centred default, the fitting onto the monitor, and the
// monitor that holds a window when the settings are saved.

#include <QtTest>
#include <optional>

#include "main/window_placement.h"

// Qt Test calls the slot ending in _data first and then runs its partner once per row of that
// table, so a new case is a new row and needs no code.
class WindowPlacementTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void placement_data();
  void placement();
  void monitor_holding_data();
  void monitor_holding();
};

namespace {

const Monitor primary{QRect(0, 0, 1920, 1080), true};
// This monitor touches the primary without a gap, since its first column is 1920. It is 56 pixels
// lower in height, which gives it a default y of its own: 245 in place of 273.
const Monitor right_of_primary{QRect(1920, 0, 1280, 1024), false};
const Monitor left_of_primary{QRect(-1280, 0, 1280, 1024), false};

// The placement that load_settings makes: choose, take the stored position or the default, fit.
QPoint place(int stored, const QList<Monitor>& monitors, QSize window, std::optional<QPoint> stored_position,
             int& index) {
  const MonitorChoice choice = choose_monitor(stored, monitors, window, QSize(1920, 1080));
  index = choice.monitor_index;
  const QPoint position = stored_position.value_or(choice.default_position);
  // With no monitor chosen there is nothing to fit onto, and the index would reach outside the
  // list, so the position goes back as it is.
  if (index < 0 || index >= monitors.size()) return position;
  return fit_onto_monitor(position, window, monitors[index].room());
}

}  // namespace

// The test table holds its values as QVariant, which needs these types declared, and at global
// scope. QList<Monitor> is then known through Monitor.
Q_DECLARE_METATYPE(Monitor)
Q_DECLARE_METATYPE(std::optional<QPoint>)

void WindowPlacementTest::placement_data() {
  QTest::addColumn<QList<Monitor>>("monitors");
  QTest::addColumn<int>("stored_index");
  QTest::addColumn<QSize>("window");
  QTest::addColumn<std::optional<QPoint>>("stored_position");
  QTest::addColumn<int>("index");
  QTest::addColumn<QPoint>("position");

  const QList<Monitor> two{primary, right_of_primary};
  const QSize w(696, 534);
  const std::optional<QPoint> none;
  // The default leaves half of the free space on each side: (1920 - 696) / 2 = 612 and (1080 -
  // 534) / 2 = 273.
  QTest::newRow("no settings: centred on the primary") << two << -1 << w << none << 0 << QPoint(612, 273);
  QTest::newRow("stored index beyond the list: primary") << two << 5 << w << none << 0 << QPoint(612, 273);
  QTest::newRow("primary not first: the first primary is chosen")
      << QList<Monitor>{right_of_primary, primary} << -1 << w << none << 1 << QPoint(612, 273);
  // The centred default ignores the monitor's own left edge; fitting moves it onto the monitor.
  QTest::newRow("right monitor, no position: to its left edge")
      << two << 1 << w << none << 1 << QPoint(1920, 245);
  // The default x is (1280 - 696) / 2 = 292, beyond this monitor's right edge at 0, so the window
  // is moved to end there: 0 - 696 = -696.
  QTest::newRow("left monitor, no position: back to its right edge")
      << QList<Monitor>{primary, left_of_primary} << 1 << w << none << 1 << QPoint(-696, 245);
  QTest::newRow("stored position inside: kept")
      << two << 0 << w << std::optional(QPoint(100, 50)) << 0 << QPoint(100, 50);
  // The last position that still shows the whole window is 1920 - 696 = 1224 across and 1080 - 534
  // = 546 down.
  QTest::newRow("past the right and bottom edges: moved back")
      << two << 0 << w << std::optional(QPoint(1500, 900)) << 0 << QPoint(1224, 546);
  QTest::newRow("past the left and top edges: onto them")
      << two << 0 << w << std::optional(QPoint(-50, -20)) << 0 << QPoint(0, 0);
  // Keeping the right edge on the monitor would put x at 3200 - 1500 = 1700, off its left side, so
  // the left edge has to take precedence.
  QTest::newRow("wider than its monitor, left inside: left edge wins")
      << two << 1 << QSize(1500, 500) << std::optional(QPoint(2000, 10)) << 1 << QPoint(1920, 10);
  QTest::newRow("larger than its monitor both ways, inside: onto its top left")
      << QList<Monitor>{{QRect(0, 0, 1600, 1200), true}} << 0 << QSize(2500, 1500)
      << std::optional(QPoint(100, 100)) << 0 << QPoint(0, 0);
  // The sum 2147483647 + 696 does not fit in an int, so fitting must not depend on it. The lowest
  // int is written as a difference because 2147483648 alone is no int either.
  QTest::newRow("stored at the ends of the int range")
      << two << 0 << w << std::optional(QPoint(2147483647, -2147483647 - 1)) << 0 << QPoint(1224, 0);
  QTest::newRow("wider than its monitor, left outside: left edge wins")
      << two << 1 << QSize(1500, 500) << std::optional(QPoint(1800, 10)) << 1 << QPoint(1920, 10);
  QTest::newRow("no primary, stored index invalid: primary screen size, no fitting")
      << QList<Monitor>{{QRect(0, 0, 1920, 1080), false}} << -1 << w << none << -1 << QPoint(612, 273);
}

void WindowPlacementTest::placement() {
  QFETCH(QList<Monitor>, monitors);
  QFETCH(int, stored_index);
  QFETCH(QSize, window);
  QFETCH(std::optional<QPoint>, stored_position);
  QFETCH(int, index);
  QFETCH(QPoint, position);
  // No row expects -2, so an index that was never stored cannot pass for a right one.
  int chosen = -2;
  QCOMPARE(place(stored_index, monitors, window, stored_position, chosen), position);
  QCOMPARE(chosen, index);
}

void WindowPlacementTest::monitor_holding_data() {
  QTest::addColumn<QRect>("window");
  QTest::addColumn<int>("index");
  QTest::newRow("inside the primary") << QRect(100, 100, 696, 534) << 0;
  // Of the 696 columns, 120 lie on the primary and 576 on the right monitor. In the next row it is
  // 420 against 276, and the answer turns round.
  QTest::newRow("mostly on the right monitor") << QRect(1800, 100, 696, 534) << 1;
  QTest::newRow("mostly on the primary") << QRect(1500, 100, 696, 534) << 0;
  QTest::newRow("off every monitor, nearest the right one") << QRect(3400, 100, 300, 300) << 1;
  QTest::newRow("off every monitor, above the primary") << QRect(100, -900, 300, 300) << 0;
}

void WindowPlacementTest::monitor_holding() {
  QFETCH(QRect, window);
  QFETCH(int, index);
  // The leading :: reaches the function under test; without it the name would mean this slot.
  QCOMPARE(::monitor_holding(window, {primary, right_of_primary}), index);
  QCOMPARE(::monitor_holding(window, {}), -1);
}

QTEST_GUILESS_MAIN(WindowPlacementTest)
#include "test_window_placement.moc"
