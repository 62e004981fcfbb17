/*
 * Turns a stored monitor index and window position into values that suit the monitors present, and
 * finds the monitor for a given window rectangle. The functions share no state. A default from
 * choose_monitor counts from the monitor's own corner, while fit_onto_monitor compares in the
 * coordinates of its rectangle, so the monitor's left and top must be added in between.
 */
#include "main/window_placement.h"

#include <limits>

namespace {

// Negative on an axis where the window is larger than the area.
QPoint centred(QSize area, QSize window) {
  return {(area.width() - window.width()) / 2, (area.height() - window.height()) / 2};
}

// Squared distance from `rect` to the nearest point of `other`; 0 when they touch or overlap.
qint64 distance_squared(const QRect& rect, const QRect& other) {
  const qint64 dx = std::max({0, other.left() - rect.right(), rect.left() - other.right()});
  const qint64 dy = std::max({0, other.top() - rect.bottom(), rect.top() - other.bottom()});
  return dx * dx + dy * dy;
}

}  // namespace

MonitorChoice choose_monitor(int stored_index, const QList<Monitor>& monitors, QSize window,
                             QSize primary_screen) {
  if (stored_index >= 0 && stored_index < monitors.size())
    return {stored_index, centred(monitors[stored_index].bounds.size(), window)};
  for (int i = 0; i < monitors.size(); ++i)
    if (monitors[i].primary) return {i, centred(monitors[i].bounds.size(), window)};
  // The index returned here may be -1 or past the end of the list, so check it before indexing.
  return {stored_index, centred(primary_screen, window)};
}

QPoint fit_onto_monitor(QPoint position, QSize window, const QRect& monitor) {
  // In 64 bits: a stored position may be anything an int holds.
  auto fit = [](qint64 start, qint64 length, qint64 monitor_start, qint64 monitor_length) {
    qint64 result = start;
    // With a monitor from 1920 of width 1920, a window of 800 at 3500 would end at 4300, so it
    // moves to 3040.
    if (start + length > monitor_start + monitor_length) result = monitor_start + monitor_length - length;
    if (result < monitor_start) result = monitor_start;
    return int(result);
  };
  return {fit(position.x(), window.width(), monitor.left(), monitor.width()),
          fit(position.y(), window.height(), monitor.top(), monitor.height())};
}

int monitor_holding(const QRect& window, const QList<Monitor>& monitors) {
  int best = -1;
  qint64 best_area = 0;
  for (int i = 0; i < monitors.size(); ++i) {
    const QRect shared = window.intersected(monitors[i].bounds);
    const qint64 area = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
    // Strictly greater, so a tie keeps the lower index and zero overlap leaves -1 for the distance
    // search.
    if (area > best_area) best = i, best_area = area;
  }
  if (best >= 0) return best;
  qint64 nearest = std::numeric_limits<qint64>::max();
  for (int i = 0; i < monitors.size(); ++i) {
    const qint64 distance = distance_squared(window, monitors[i].bounds);
    if (distance < nearest) best = i, nearest = distance;
  }
  return best;
}

QString without_trailing_separator(const QString& directory) {
  if (directory.endsWith('/')) return directory.chopped(1);
  return directory;
}
