// The crop frame's rules: drawing, dragging and hovering its edges while it is edited, stepping
// an edge with the arrow keys, and following the mouse with a nudge during a capture run.

#include <Qt>

#include "alignment/alignment_state.h"

// The frame is drawn by inverting, so a second call with the same edges takes it off again.
// Callers therefore draw once before changing an edge and once after. When the frame does not
// refer to the shown picture, there is nothing to take off: this call inverts nothing and goes to
// adopt() instead.
void FrameState::draw(FrameSurface& surface, int shown_index, std::uint64_t shown_serial) {
  if (refers_to(shown_index, shown_serial))
    surface.invert_focus_rect(frame_left, frame_top, frame_right, frame_bottom);
  else
    adopt(shown_index, shown_serial);
}

// Centres the frame on (x, y) from the half sizes and drops the nudge, so the home edges and the
// frame's own edges start out equal.
void FrameState::refresh(int x, int y) {
  frame_left = home_left = x - frame_half_width;
  frame_right = home_right = x + frame_half_width;
  frame_top = home_top = y - frame_half_height;
  frame_bottom = home_bottom = y + frame_half_height;
  nudge_x = 0;
  nudge_y = 0;
}

// Moves at most one edge per call, trying left, right, top, then bottom. A position outside the
// picture, or within edge_tolerance of the opposite edge or past it, is not clamped: that edge
// stays where it was.
void FrameState::drag(int x, int y, FrameSurface& surface, int shown_index, std::uint64_t shown_serial) {
  if (!dragging || !(grabbed_edges & editable_edges)) return;
  int* edge = nullptr;
  int to = 0;
  if ((grabbed_edges & edge_left) && 0 <= x && x < frame_right - edge_tolerance)
    edge = &frame_left, to = x;
  else if ((grabbed_edges & edge_right) && frame_left + edge_tolerance < x && x < shown_width)
    edge = &frame_right, to = x;
  else if ((grabbed_edges & edge_top) && 0 <= y && y < frame_bottom - edge_tolerance)
    edge = &frame_top, to = y;
  else if ((grabbed_edges & edge_bottom) && frame_top + edge_tolerance < y && y < shown_height)
    edge = &frame_bottom, to = y;
  if (edge) {
    draw(surface, shown_index, shown_serial);
    *edge = to;
    draw(surface, shown_index, shown_serial);
  }
  // The half sizes are what refresh() and follow() rebuild the frame from. Edges at 10 and 50 give
  // 40 / 2 + 1 = 21, so a rebuilt frame is 42 wide.
  frame_half_width = (frame_right - frame_left) / 2 + 1;
  frame_half_height = (frame_bottom - frame_top) / 2 + 1;
}

namespace {

// Both ends are excluded: with edge 100 and tolerance 3, the values 98 to 102 are near.
bool near(int value, int edge, int tolerance) {
  return edge - tolerance < value && value < edge + tolerance;
}

}  // namespace

// Records in hover_edges the edge that toggle_drag() would grab. Between the top and bottom edges
// the sides are tested first, so near a corner a side wins there.
FrameCursor FrameState::hover(int x, int y, int tolerance) {
  FrameCursor cursor = FrameCursor::keep;
  if (frame_top < y && y < frame_bottom) {
    if (near(x, frame_left, tolerance)) {
      hover_edges = edge_left;
      cursor = FrameCursor::size_we;
    } else if (near(x, frame_right, tolerance)) {
      hover_edges = edge_right;
      cursor = FrameCursor::size_we;
    } else {
      hover_edges = 0;
      cursor = FrameCursor::normal;
    }
  }
  // Above or below the frame the block above is skipped, so a side hovered earlier is still set
  // here and the cursor is kept.
  if (hover_edges & (edge_left | edge_right)) return cursor;
  if (x <= frame_left || x >= frame_right) return cursor;
  if (near(y, frame_top, tolerance)) {
    hover_edges = edge_top;
    return FrameCursor::size_ns;
  }
  if (near(y, frame_bottom, tolerance)) {
    hover_edges = edge_bottom;
    return FrameCursor::size_ns;
  }
  hover_edges = 0;
  return FrameCursor::normal;
}

// The grabbed edge is fixed when the drag starts, so later hovering cannot switch it.
void FrameState::toggle_drag() {
  dragging = !dragging;
  if (dragging)
    grabbed_edges = hover_edges;
  else
    hover_edges = 0;
}

void FrameState::step_edge(int key, FrameSurface& surface, int shown_index, std::uint64_t shown_serial) {
  if (!dragging || !(grabbed_edges & editable_edges)) return;
  // One press moves an edge at most once: repeats wait for a key release.
  key_up = false;
  int* edge = nullptr;
  int minus_key = 0, plus_key = 0;
  // The limits are tested before the step, so a step may take an edge one pixel beyond them;
  // from there it no longer moves by key.
  if ((grabbed_edges & edge_left) && 0 <= frame_left && frame_left < frame_right - edge_tolerance)
    edge = &frame_left, minus_key = Qt::Key_Left, plus_key = Qt::Key_Right;
  else if ((grabbed_edges & edge_right) && frame_left + edge_tolerance < frame_right &&
           frame_right < shown_width)
    edge = &frame_right, minus_key = Qt::Key_Left, plus_key = Qt::Key_Right;
  else if ((grabbed_edges & edge_top) && 0 <= frame_top && frame_top < frame_bottom - edge_tolerance)
    edge = &frame_top, minus_key = Qt::Key_Up, plus_key = Qt::Key_Down;
  else if ((grabbed_edges & edge_bottom) && frame_top + edge_tolerance < frame_bottom &&
           frame_bottom < shown_height)
    edge = &frame_bottom, minus_key = Qt::Key_Up, plus_key = Qt::Key_Down;
  // An arrow key across the edge's direction moves nothing, though key_up is already cleared.
  if (!edge || (key != minus_key && key != plus_key)) return;
  draw(surface, shown_index, shown_serial);
  *edge += key == plus_key ? 1 : -1;
  draw(surface, shown_index, shown_serial);
}

// Keeps the home edges centred on the mouse and the frame offset from them by the nudge: x = 100,
// half width 20 and nudge 3 give home edges 80 and 120, frame edges 83 and 123. Positions outside
// the picture leave the frame as it is.
void FrameState::follow(int x, int y, FrameSurface& surface, int shown_index, std::uint64_t shown_serial) {
  if (x < 0 || y < 0 || x >= shown_width || y >= shown_height) return;
  if (!refers_to(shown_index, shown_serial)) refresh(x, y);
  draw(surface, shown_index, shown_serial);
  home_left = x - frame_half_width;
  home_right = x + frame_half_width;
  home_top = y - frame_half_height;
  home_bottom = y + frame_half_height;
  frame_left = home_left + nudge_x;
  frame_right = home_right + nudge_x;
  frame_top = home_top + nudge_y;
  frame_bottom = home_bottom + nudge_y;
  draw(surface, shown_index, shown_serial);
}

// Changes only the offset; the edges take it up when place() or follow() next computes them.
void FrameState::nudge(int key) {
  // Each limit is tested before the change.
  switch (key) {
    case Qt::Key_Left:
      if (nudge_x + frame_left + frame_half_width >= 0) --nudge_x;
      break;
    case Qt::Key_Right:
      if (nudge_x + frame_right - frame_half_width < shown_width) ++nudge_x;
      break;
    case Qt::Key_Up:
      if (nudge_y + frame_top + frame_half_height >= 0) --nudge_y;
      break;
    case Qt::Key_Down:
      if (nudge_y + frame_bottom - frame_half_height < shown_height) ++nudge_y;
      break;
    default:
      break;
  }
}

// Applies the nudge without a mouse move. The edges are computed afresh from the home edges, so
// repeated calls do not add the nudge twice.
void FrameState::place(FrameSurface& surface, int shown_index, std::uint64_t shown_serial) {
  draw(surface, shown_index, shown_serial);
  frame_left = home_left + nudge_x;
  frame_right = home_right + nudge_x;
  frame_top = home_top + nudge_y;
  frame_bottom = home_bottom + nudge_y;
  draw(surface, shown_index, shown_serial);
}
