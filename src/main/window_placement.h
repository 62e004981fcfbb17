#pragma once
// Where the main window goes at start-up: which monitor it belongs on, the centred position it
// takes when no position is stored, and the move that brings it back onto its monitor.  Pure
// functions over monitor rectangles, so that any arrangement of monitors can be tried.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

struct Monitor {
  QRect bounds;  // the monitor's full rectangle, not its work area
  bool primary = false;
  QRect work_area;  // the part that panels and docks leave free; empty when it is not known

  // Where a window is kept at start: the work area when known, else the whole monitor.
  QRect room() const { return work_area.isEmpty() ? bounds : work_area; }
};

struct MonitorChoice {
  int monitor_index = -1;   // the stored index when it is valid, else the first primary monitor's
  QPoint default_position;  // centred on that monitor's size, not offset by its left and top
};

// The monitor for a stored index: the one at that index when it exists, else the first primary
// monitor.  With no primary monitor the index is kept and the default is centred on
// `primary_screen`.  `window` is the window's outer size.
MonitorChoice choose_monitor(int stored_index, const QList<Monitor>& monitors, QSize window,
                             QSize primary_screen);

// Moves a window at `position` of outer size `window` so that it does not stick out past the
// right or bottom edge of `monitor`, then not past its left or top edge (which wins when the
// window is larger than the monitor).
QPoint fit_onto_monitor(QPoint position, QSize window, const QRect& monitor);

// The index of the monitor that holds a window with outer rectangle `window`: the one sharing
// the largest area with it, or the nearest one when it shares none; -1 with no monitors.
int monitor_holding(const QRect& window, const QList<Monitor>& monitors);

// A remembered directory without one trailing '/', if it has one ("/" gives "").
QString without_trailing_separator(const QString& directory);
