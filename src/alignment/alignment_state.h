#pragma once
// State of the alignment subsystem: the capture run, the crop extents with the rectangles of the
// last cut, and the crop frame of the extended cursor.

#include <cstdint>

class t_picture;

// A rectangle as four edges; right and bottom are exclusive.
struct EdgeRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const EdgeRect&, const EdgeRect&) = default;
};

struct CaptureState {
  bool awaiting_point = false;
  std::uint8_t chain_state = 1;  // 1 idle, 4 a capture run is in progress
  t_picture* target_picture = nullptr;
};

struct CropState {
  int crop_right = 0, crop_left = 0, crop_top = 0, crop_base = 0;
  EdgeRect source_rect;
  EdgeRect target_rect;
};

// Edge sets of the crop frame are bit sets: 1 left, 2 top, 4 right, 8 bottom.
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
};
