// The extended cursor through the main window: the cursor button, editing the crop frame with
// the mouse and the keys, the run in which the frame hangs on the mouse, and what the canvas
// shows at each step (the frame is inverted pixels of the shown copy, exactly once).

#include <QFrame>
#include <QKeyEvent>
#include <QToolButton>
#include <QtTest>
#include <cmath>

#include "alignment_fixture.h"

namespace {

// The canvas picture expected with the frame (l, t, r, b) drawn once on `picture`.
QImage with_frame(const QImage& picture, int l, int t, int r, int b) {
  tovra::ImageCanvas probe;
  probe.set_picture(picture);
  probe.invert_focus_rect(l, t, r, b);
  return probe.picture();
}

// A key as the window sees it, through its key preview.
void key(Ttovra_form& form, QEvent::Type type, int code, bool repeat = false) {
  QKeyEvent event(type, code, Qt::NoModifier, QString(), repeat);
  QCoreApplication::sendEvent(&form, &event);
}

void press(Ttovra_form& form, int code) {
  key(form, QEvent::KeyPress, code);
  key(form, QEvent::KeyRelease, code);
}

// Canvas position of picture point (x, y) of a 100 x 80 picture on the 529 x 425 panel.
QPoint small_at(int x, int y) {
  return {x + 214, y + 172};
}

QImage glyph_of(const QToolButton* button) {
  return button->icon().pixmap(23, 23).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class CropFrameTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

 private Q_SLOTS:
  void cursor_button_switches_glyph_and_accept_button();
  void edit_the_frame_then_take_points_with_return();
  void frame_on_a_scaled_picture_hangs_on_the_mouse();
  void edges_of_a_scaled_picture_are_taken_six_screen_pixels_away();
  void toggling_during_a_run_leaves_no_stray_frame();
};

void CropFrameTest::cursor_button_switches_glyph_and_accept_button() {
  Ttovra_form form;
  load_pictures(form, dir, 2, {100, 80});
  const QImage point_glyph = form.point_glyph.toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage frame_glyph = form.frame_glyph.toImage().convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(glyph_of(form.cursor_button), point_glyph);

  // Point cursor: moves and keys change nothing here.
  form.Image_canvasMouseMove({300, 200});
  press(form, Qt::Key_Left);
  QCOMPARE(form.frame.mouse_x, 0);

  form.cursor_buttonClick();
  QCOMPARE(form.frame.cursor_mode, std::uint8_t(2));
  QCOMPARE(glyph_of(form.cursor_button), frame_glyph);
  QVERIFY(form.accept_frame_button->isEnabled());

  // Leaving a frame edit by switching back ends the edit, with the list usable and no frame.
  form.chain_buttonClick();
  QVERIFY(!form.frame.frame_fixed);
  QVERIFY(!form.image_list_box->isEnabled());
  QVERIFY(form.Image_canvas->picture() != form.record_at(0)->picture->raster());
  form.cursor_buttonClick();
  QCOMPARE(form.frame.cursor_mode, std::uint8_t(1));
  QCOMPARE(glyph_of(form.cursor_button), point_glyph);
  QVERIFY(!form.accept_frame_button->isEnabled());
  QVERIFY(form.frame.frame_fixed);
  QVERIFY(form.image_list_box->isEnabled());
  QCOMPARE(form.Image_canvas->picture(), form.record_at(0)->picture->raster());
  QCOMPARE(form.capture.chain_state, std::uint8_t(1));
}

void CropFrameTest::edit_the_frame_then_take_points_with_return() {
  Ttovra_form form;
  const QList<QImage> rasters = load_pictures(form, dir, 2, {100, 80});
  form.cursor_buttonClick();
  form.chain_buttonClick();
  QCOMPARE(form.set.current_index, 0);
  QCOMPARE(form.Image_canvas->picture(), with_frame(rasters[0], 1, 1, 99, 79));

  // Take the left edge and drag it to column 20, then step it twice by key, once per press.
  form.Image_canvasMouseMove(small_at(3, 40));
  QCOMPARE(form.Image_canvas->cursor().shape(), Qt::SizeHorCursor);
  form.Image_canvasClick();
  form.Image_canvasMouseMove(small_at(20, 40));
  QCOMPARE(form.frame.frame_left, 20);
  key(form, QEvent::KeyPress, Qt::Key_Right);
  key(form, QEvent::KeyRelease, Qt::Key_Right, true);  // a held key's repeats
  key(form, QEvent::KeyPress, Qt::Key_Right, true);
  QCOMPARE(form.frame.frame_left, 21);
  key(form, QEvent::KeyRelease, Qt::Key_Right);
  press(form, Qt::Key_Right);
  QCOMPARE(form.frame.frame_left, 22);
  form.Image_canvasClick();
  QVERIFY(!form.frame.dragging);
  QCOMPARE(form.Image_canvas->picture(), with_frame(rasters[0], 22, 1, 99, 79));
  const int hw = form.frame.frame_half_width, hh = form.frame.frame_half_height;
  QCOMPARE(hw, (99 - 20) / 2 + 1);  // a key step does not recompute it
  QCOMPARE(hh, (79 - 1) / 2 + 1);

  // Accept: the run shows the first image without a frame; the frame then hangs on the mouse.
  form.accept_frame_buttonClick();
  QCOMPARE(form.capture.chain_state, std::uint8_t(4));
  QCOMPARE(form.Image_canvas->picture(), rasters[0]);
  form.Image_canvasMouseMove(small_at(50, 40));
  QCOMPARE(form.Image_canvas->picture(), with_frame(rasters[0], 50 - hw, 40 - hh, 50 + hw, 40 + hh));
  press(form, Qt::Key_Left);
  QCOMPARE(form.Image_canvas->picture(), with_frame(rasters[0], 49 - hw, 40 - hh, 49 + hw, 40 + hh));

  // Return takes the frame's centre and shows the next image with the frame at once, unnudged.
  press(form, Qt::Key_Return);
  QCOMPARE(point_of(form.record_at(0)), QPoint(49, 40));
  QCOMPARE(form.set.current_index, 1);
  QCOMPARE(form.Image_canvas->picture(), with_frame(rasters[1], 50 - hw, 40 - hh, 50 + hw, 40 + hh));

  // Return (the keypad's Enter) on the last image: point stored, run over, no frame left.
  press(form, Qt::Key_Enter);
  QCOMPARE(point_of(form.record_at(1)), QPoint(50, 40));
  QCOMPARE(form.capture.chain_state, std::uint8_t(1));
  QVERIFY(form.image_list_box->isEnabled());
  QCOMPARE(form.Image_canvas->picture(), rasters[1]);
  QCOMPARE(aligned_names(form), (QStringList{"a.bmp", "b.bmp"}));
}

void CropFrameTest::frame_on_a_scaled_picture_hangs_on_the_mouse() {
  // A 1600 x 1200 picture is shown scaled down; the frame, in picture pixels, is centred on the
  // picture point under the mouse, and the point stored is the frame's centre.
  Ttovra_form form;
  const QList<QImage> rasters = load_pictures(form, dir, 1, {1600, 1200});
  form.cursor_buttonClick();
  form.chain_buttonClick();
  form.frame.frame_half_width = 30;
  form.frame.frame_half_height = 20;
  form.accept_frame_buttonClick();

  form.Image_canvasMouseMove({264, 212});  // picture point (798, 598)
  QCOMPARE(form.Image_canvas->picture(), with_frame(rasters[0], 768, 578, 828, 618));
  press(form, Qt::Key_Left);
  press(form, Qt::Key_Left);
  press(form, Qt::Key_Up);
  QCOMPARE(form.frame.frame_left, 766);  // one picture pixel a press

  form.Image_canvasMouseDown(Qt::LeftButton, {264, 212});
  const QPoint centre((form.frame.frame_left + form.frame.frame_right) / 2,
                      (form.frame.frame_top + form.frame.frame_bottom) / 2);
  QCOMPARE(point_of(form.record_at(0)), QPoint(796, 597));
  QCOMPARE(point_of(form.record_at(0)), centre);
  QCOMPARE(form.Image_canvas->picture(), rasters[0]);  // the run is over and the frame gone
}

void CropFrameTest::edges_of_a_scaled_picture_are_taken_six_screen_pixels_away() {
  Ttovra_form form;
  load_pictures(form, dir, 1, {1600, 1200});
  form.cursor_buttonClick();
  form.chain_buttonClick();  // frame editing: the frame starts along the picture's edges
  const QRect shown = form.Image_canvas->shown_rect();
  const double picture_per_screen = 1600.0 / shown.width();
  QVERIFY(picture_per_screen > 2);
  QCOMPARE(form.hover_tolerance(), int(std::lround(6 * picture_per_screen)));
  // The first canvas row that shows a picture row ten or more below the top edge: beyond six
  // picture pixels, but within six screen pixels.
  int x = shown.center().x(), y = shown.top();
  for (;; ++y) {
    int px = x, py = y;
    form.fit_frame(px, py);
    if (py >= form.frame.frame_top + 10) break;
  }
  QVERIFY(y - shown.top() < 6);
  form.Image_canvasMouseMove({x, y});
  QCOMPARE(form.frame.hover_edges, std::uint8_t(2));
  // Further inside the frame nothing is taken.
  form.Image_canvasMouseMove({x, y + 20});
  QCOMPARE(form.frame.hover_edges, std::uint8_t(0));

  // A picture shown at its own size keeps the six picture pixels.
  Ttovra_form small;
  load_pictures(small, dir, 1, {100, 80});
  QCOMPARE(small.hover_tolerance(), 6);
}

void CropFrameTest::toggling_during_a_run_leaves_no_stray_frame() {
  // The same image shown again carries no frame, so the next move must not "erase" one there.
  Ttovra_form form;
  const QList<QImage> rasters = load_pictures(form, dir, 2, {100, 80});
  form.cursor_buttonClick();
  form.chain_buttonClick();
  form.frame.frame_half_width = 10;
  form.frame.frame_half_height = 8;
  form.accept_frame_buttonClick();
  form.Image_canvasMouseMove(small_at(40, 40));
  form.cursor_buttonClick();
  form.cursor_buttonClick();
  form.Image_canvasMouseMove(small_at(60, 30));
  QCOMPARE(form.Image_canvas->picture(), with_frame(rasters[0], 50, 22, 70, 38));
  // Cancelling removes the frame and shows the image plainly.
  form.chain_buttonClick();
  QCOMPARE(form.Image_canvas->picture(), rasters[0]);
}

QTEST_MAIN(CropFrameTest)
#include "test_crop_frame.moc"
