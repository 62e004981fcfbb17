#pragma once
// State of the alignment subsystem: the capture run, the crop extents with the rectangles of the
// last cut, and the crop frame of the extended cursor with the rules that move it.

#include <QPoint>
#include <cstdint>
#include <functional>

#include "imaging/star_centroid.h"

class t_picture;

// Moves a clicked picture pixel onto the nearest star within a radius in picture pixels.
using SnapFunction = std::function<QPoint(const tovra::Picture&, QPoint clicked, double radius)>;

// A rectangle as four edges; right and bottom are exclusive.
struct EdgeRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const EdgeRect&, const EdgeRect&) = default;
};

struct CaptureState {
  bool awaiting_point = false;
  std::uint8_t chain_state = 1;  // 1 idle, 4 a capture run is in progress
  t_picture* target_picture = nullptr;
  // The list index that the run last offered.  When the awaited record leaves the set, the run
  // goes on from here as a right click on the canvas would.
  int awaited_index = -1;
  // An extended-cursor run holds the list from the start of frame editing until the run ends,
  // whatever cursor it goes on with.
  bool list_held = false;
  // The program found points in this run: from then on the run offers only the images still
  // without a point.
  bool points_found = false;
  bool finding = false;  // the search for the other points is under way
  // "Snap to star": a point taken is moved onto the star nearest the click, through `snap`.
  bool snap_to_star = true;
  SnapFunction snap = tovra::snap_to_star;
  // "Sub-pixel registration": images placed by Find the other points are resampled to their
  // sub-pixel place; off, their shifts are rounded to whole pixels and cut as clicks are.
  bool subpixel_registration = true;
};

struct CropState {
  int crop_right = 0, crop_left = 0, crop_top = 0, crop_base = 0;
  EdgeRect source_rect;
  EdgeRect target_rect;
};

// Edge sets of the crop frame are bit sets.
enum FrameEdge : std::uint8_t { edge_left = 1, edge_top = 2, edge_right = 4, edge_bottom = 8 };
constexpr std::uint8_t editable_edges = edge_left | edge_top | edge_right | edge_bottom;
// How near (below this distance, in picture pixels) the mouse must be to take an edge, and the
// least distance kept between opposite edges when dragging.
constexpr int edge_tolerance = 6;

// Where the frame is drawn: an inverting focus rectangle (right and bottom exclusive) on the
// shown picture, so that drawing it twice restores the picture.
class FrameSurface {
 public:
  virtual ~FrameSurface() = default;
  virtual void invert_focus_rect(int left, int top, int right, int bottom) = 0;
};

// The canvas cursor that a hover asks for; `keep` leaves the cursor as it is.
enum class FrameCursor { keep, normal, size_we, size_ns };

// The crop frame.  Coordinates are picture pixels of the shown picture.  The drawn state refers
// to one shown copy: the list index `frame_index` and the copy's serial `frame_serial` (a copy
// shown again under the same index carries no frame, so it must not be "erased").
struct FrameState {
  std::uint8_t cursor_mode = 1;  // 1 point cursor, 2 extended cursor
  int frame_index = -1;
  int home_top = 0, home_left = 0, home_right = 0, home_bottom = 0;
  int frame_top = 0, frame_left = 0, frame_right = 0, frame_bottom = 0;
  int frame_half_width = 0, frame_half_height = 0;
  std::uint8_t grabbed_edges = 0;
  bool frame_fixed = true;
  bool dragging = false;
  std::uint8_t hover_edges = 0;
  bool key_up = true;
  int nudge_x = 0, nudge_y = 0;
  int mouse_x = 0, mouse_y = 0;
  int shown_width = 0, shown_height = 0;
  std::uint64_t frame_serial = 0;

  // True when the drawn state refers to the copy now shown (index `shown_index`, serial
  // `shown_serial`).
  bool refers_to(int shown_index, std::uint64_t shown_serial) const {
    return frame_index == shown_index && frame_serial == shown_serial;
  }
  // Makes the drawn state refer to the shown copy, with no frame drawn on it.
  void adopt(int shown_index, std::uint64_t shown_serial) {
    frame_index = shown_index;
    frame_serial = shown_serial;
  }
  // Inverts the frame on the shown copy when the drawn state refers to it; otherwise adopts the
  // copy and draws nothing, since the frame is not on a freshly shown picture.
  void draw(FrameSurface& surface, int shown_index, std::uint64_t shown_serial);
  // Hangs the frame centred on picture point (x, y) without a nudge.  Draws nothing.
  void refresh(int x, int y);

  // Editing: moves the grabbed edge to the mouse at picture point (x, y) within its limits,
  // then recomputes the half sizes.
  void drag(int x, int y, FrameSurface& surface, int shown_index, std::uint64_t shown_serial);
  // Editing: takes the edge under the mouse at picture point (x, y); returns the cursor to show.
  // `tolerance` is how close, in picture pixels, the mouse must come to an edge to take it.
  FrameCursor hover(int x, int y, int tolerance = edge_tolerance);
  // Editing: a click on the canvas starts or ends a drag.
  void toggle_drag();
  // Editing: an arrow key steps the grabbed edge by one pixel, once per press.
  void step_edge(int key, FrameSurface& surface, int shown_index, std::uint64_t shown_serial);

  // Capture run: the frame follows the mouse at picture point (x, y), keeping the nudge.
  void follow(int x, int y, FrameSurface& surface, int shown_index, std::uint64_t shown_serial);
  // Capture run: an arrow key nudges the frame by one picture pixel within its limits.
  void nudge(int key);
  // Capture run: redraws the frame at its home position plus the nudge.
  void place(FrameSurface& surface, int shown_index, std::uint64_t shown_serial);
};
