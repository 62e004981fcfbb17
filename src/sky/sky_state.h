#pragma once
// Sky coordinates in the window: the status line under the canvas and the header window.

#include <QPoint>
#include <optional>

class QLabel;
class QPlainTextEdit;

struct SkyState {
  QLabel* status_line = nullptr;            // x, y, value and RA/Dec under the cursor
  QPlainTextEdit* header_window = nullptr;  // View, Header: made when first asked for
  std::optional<QPoint> pointer;            // where the mouse was last seen on the canvas
};
