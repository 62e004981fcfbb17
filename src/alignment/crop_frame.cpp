// The extended cursor: the crop frame, its editing, and its movement during a capture run.

#include <QFrame>
#include <QIcon>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "alignment/alignment_geometry.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

// The frame is drawn by inverting pixels of the canvas's own copy of the picture.
class CanvasSurface : public FrameSurface {
 public:
  explicit CanvasSurface(tovra::ImageCanvas* canvas) : canvas_(canvas) {}
  void invert_focus_rect(int left, int top, int right, int bottom) override {
    canvas_->invert_focus_rect(left, top, right, bottom);
  }

 private:
  tovra::ImageCanvas* canvas_;
};

Qt::CursorShape cursor_shape(FrameCursor cursor) {
  switch (cursor) {
    case FrameCursor::size_we:
      return Qt::SizeHorCursor;
    case FrameCursor::size_ns:
      return Qt::SizeVerCursor;
    default:
      return Qt::ArrowCursor;
  }
}

int normalised_key(int key) {
  return key == Qt::Key_Enter ? Qt::Key_Return : key;
}

}  // namespace

void Ttovra_form::draw_frame() {
  CanvasSurface surface(Image_canvas);
  frame.draw(surface, set.current_index, Image_canvas->picture_serial());
}

void Ttovra_form::fit_frame(int& x, int& y) {
  frame.shown_width = Image_canvas->picture_size().width();
  frame.shown_height = Image_canvas->picture_size().height();
  // The picture pixel drawn under the mouse, at whatever zoom and pan, so that the frame hangs
  // centred on the mouse.
  const QPoint at = tovra::picture_pixel_at(Image_canvas->view(), {x, y});
  x = at.x();
  y = at.y();
}

void Ttovra_form::refresh_frame(int x, int y) {
  frame.refresh(x, y);
}

void Ttovra_form::start_frame_editing() {
  frame.frame_fixed = false;
  frame.mouse_x = 2 * image_panel->width();
  frame.mouse_y = 2 * image_panel->height();
  set.current_index = 0;
  capture.target_picture = record_at(0);
  show_image();
  // The frame starts one pixel inside the part of the picture in view (the whole picture when it
  // is fitted), so that each of its edges can be taken.
  const tovra::CanvasView view = Image_canvas->view();
  const QRect in_view = tovra::picture_pixels_under(view, Image_canvas->rect());
  frame.frame_left = in_view.left() + Image_canvas->x();
  frame.frame_top = in_view.top() + Image_canvas->y();
  frame.frame_right = in_view.left() + in_view.width() - 1;
  frame.frame_bottom = in_view.top() + in_view.height() - 1;
  // A frame never sized has no size to hang on the mouse: it starts at a quarter of the
  // picture in view.
  if (frame.frame_half_width <= 0 && frame.frame_half_height <= 0) {
    frame.frame_half_width = std::max(1, in_view.width() / 8);
    frame.frame_half_height = std::max(1, in_view.height() / 8);
  }
  frame.grabbed_edges = 0;
  frame.hover_edges = 0;
  frame.dragging = false;  // a drag left open by an earlier edit must not swallow the first click
  frame.adopt(set.current_index, Image_canvas->picture_serial());
  draw_frame();
  capture.list_held = true;
  update_list_enabled();
}

void Ttovra_form::update_cursor_controls() {
  accept_frame_button->setEnabled(frame.cursor_mode == 2);
  cursor_button->setIcon(QIcon(frame.cursor_mode == 2 ? frame_glyph : point_glyph));
}

void Ttovra_form::cursor_buttonClick() {
  frame.cursor_mode = frame.cursor_mode == 1 ? 2 : 1;
  update_cursor_controls();
  if (!frame.frame_fixed) {
    capture.list_held = false;
    update_list_enabled();
  }
  frame.frame_fixed = true;
  show_image();
}

void Ttovra_form::accept_frame_buttonClick() {
  if (frame.frame_fixed) return;
  frame.frame_fixed = true;
  frame.frame_index = -1;
  start_chaining();
}

void Ttovra_form::Image_canvasMouseMove(QPoint position) {
  if (frame.cursor_mode != 2) return;
  frame.mouse_x = position.x();
  frame.mouse_y = position.y();
  int x = position.x(), y = position.y();
  fit_frame(x, y);
  CanvasSurface surface(Image_canvas);
  const quint64 serial = Image_canvas->picture_serial();
  if (!frame.frame_fixed) {
    frame.drag(x, y, surface, set.current_index, serial);
    const FrameCursor cursor = frame.hover(x, y, hover_tolerance());
    if (cursor != FrameCursor::keep) Image_canvas->setCursor(cursor_shape(cursor));
  } else if (capture.chain_state == 4) {
    frame.follow(x, y, surface, set.current_index, serial);
  }
}

// The edge tolerance is six pixels of the screen at any zoom: on a picture shown scaled down, six
// picture pixels would be a pixel or two under the mouse and the edges hard to take.  Enlarged,
// a picture pixel spans several screen pixels, so one more picture pixel is allowed, so that the
// line of the frame and a few screen pixels on either side of it take the edge.
int Ttovra_form::hover_tolerance() const {
  const double scale = Image_canvas->view().scale_x();
  if (scale <= 0) return edge_tolerance;
  if (scale > 1) return int(std::ceil(edge_tolerance / scale)) + 1;
  return std::max(1, int(std::lround(edge_tolerance / scale)));
}

void Ttovra_form::canvas_frame_click() {
  if (frame.cursor_mode == 2 && !frame.frame_fixed) frame.toggle_drag();
}

void Ttovra_form::FormKeyDown(int key) {
  if (frame.cursor_mode != 2 || !frame.key_up) return;
  key = normalised_key(key);
  CanvasSurface surface(Image_canvas);
  if (!frame.frame_fixed) {
    frame.step_edge(key, surface, set.current_index, Image_canvas->picture_serial());
    return;
  }
  if (capture.chain_state != 4) return;
  if (key == Qt::Key_Return) {
    accept_frame(frame.mouse_x, frame.mouse_y);
    int x = frame.mouse_x, y = frame.mouse_y;
    fit_frame(x, y);
    refresh_frame(x, y);
  } else {
    frame.nudge(key);
  }
  // Read after accept_frame, which may have shown the next image.
  frame.place(surface, set.current_index, Image_canvas->picture_serial());
}

void Ttovra_form::FormKeyUp(int) {
  frame.key_up = true;
}
