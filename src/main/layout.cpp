// The window's layout: the four areas follow the client size, the window refuses to shrink
// below its minimum, and the controls can be hidden so that the canvas fills the window.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include "main/tovra_form.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"
#include "widgets/load_progress.h"

namespace {

constexpr int minimum_outer_width = 605;
constexpr int minimum_client_height = 101;
// The interval's controls stand between the panel's left edge and the first playback button.
constexpr int interval_left = 6;
constexpr int interval_gap = 4;
constexpr int playback_buttons_left = 176;
constexpr int smallest_field_width = 32;

}  // namespace

void Ttovra_form::FormResize() {
  resize_form();
  update_minimum_size();
}

// The window refuses an outer width below 605 and a client height below 101.  The window system
// applies the rule through the minimum size, so no proposed size ever reaches the window.
void Ttovra_form::update_minimum_size() {
  // The minimum is set on the size inside the window frame, which holds the menu bar above the
  // client area.  Before the window is shown the menu bar has no height yet: take its hint.
  const int frame_width = frameGeometry().width() - width();
  const int menu_height = isVisible() ? height() - centralWidget()->height() : main_menu->sizeHint().height();
  setMinimumSize(minimum_outer_width - frame_width, minimum_client_height + menu_height);
}

void Ttovra_form::resize_form() {
  const int W = centralWidget()->width();
  const int H = centralWidget()->height();
  resizing = true;
  if (controls_hidden) {
    change_controls(false);
    image_panel->setGeometry(0, 0, W, H);
  } else {
    const int upper_height = upper_panel->height();
    upper_panel->setGeometry(0, 0, W, upper_height);
    image_panel->setGeometry(0, upper_height, W - 174, H - 47);
    image_list_box->setGeometry(image_panel->width() + 7, upper_height + 7, image_list_box->width(),
                                H - upper_height - 14);
    lower_panel->setGeometry(0, H - 40, image_panel->width(), lower_panel->height());
  }
  // The canvas fills its panel inside the panel's one-pixel bevel.
  Image_canvas->setGeometry(1, 1, std::max(0, image_panel->width() - 2),
                            std::max(0, image_panel->height() - 2));
  load_progress->place_in(visible_canvas_area());
  resizing = false;
}

QRect Ttovra_form::visible_canvas_area() const {
  QRect area = Image_canvas->geometry();
  // The panel's own visibility is false until the window is first shown.
  if (!controls_hidden) area.setBottom(std::min(area.bottom(), lower_panel->y() - image_panel->y() - 1));
  return area;
}

// Hides or shows the panels, the list and the playback controls.  The list's own enabled state
// belongs to playback and point capture, which disable it while they run: hiding only takes the
// list out of sight, so that showing it again cannot make it usable in the middle of a run.
void Ttovra_form::change_controls(bool value) {
  image_list_box->setVisible(value);
  for (QWidget* panel : {static_cast<QWidget*>(upper_panel), static_cast<QWidget*>(lower_panel)}) {
    panel->setVisible(value);
    panel->setEnabled(value);
  }
  for (QWidget* control :
       {static_cast<QWidget*>(animate_left_button), static_cast<QWidget*>(picture_left_button),
        static_cast<QWidget*>(stop_button), static_cast<QWidget*>(picture_right_button),
        static_cast<QWidget*>(animate_right_button), static_cast<QWidget*>(interval_edit),
        static_cast<QWidget*>(msec_check), static_cast<QWidget*>(hide_button)})
    control->setEnabled(value);
}

void Ttovra_form::hide_buttonClick() {
  controls_hidden = true;
  resize_form();
}

void Ttovra_form::Image_canvasClick() {
  if (controls_hidden) {
    controls_hidden = false;
    change_controls(true);
    resize_form();
    return;
  }
  canvas_frame_click();
}

// The label "Interval", the box "msecs" and the interval field stand side by side, each as wide as
// its text in the font it is drawn with, so that none runs into the next whatever the fonts; the
// field takes the room that is left before the playback buttons.
void Ttovra_form::place_interval_controls() {
  const int label_width = interval_label->fontMetrics().horizontalAdvance(interval_label->text()) + 2;
  interval_label->setGeometry(interval_left, 11, label_width, 14);
  const int check_left = interval_left + label_width + interval_gap;
  const QSize check = msec_check->sizeHint();
  msec_check->setGeometry(check_left, 15, check.width(), 17);
  const int field_left = check_left + check.width() + interval_gap;
  const int field_width = std::max(smallest_field_width, playback_buttons_left - interval_gap - field_left);
  interval_edit->setGeometry(field_left, 11, field_width, 21);
}
