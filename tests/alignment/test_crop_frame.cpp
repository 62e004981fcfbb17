// The extended cursor through the main window: the cursor button, editing the crop frame with
// the mouse and the keys, the run in which the frame hangs on the mouse, and what the canvas
// shows at each step (the frame is inverted pixels of the shown copy, exactly once).

#include <QAction>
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
  void every_edge_is_taken_and_the_frame_hangs_on_the_mouse_data();
  void every_edge_is_taken_and_the_frame_hangs_on_the_mouse();
  void a_frame_never_sized_hangs_at_a_quarter_of_the_picture();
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
  // picture pixel drawn under the mouse, and the point stored is the frame's centre.
  Ttovra_form form;
  const QList<QImage> rasters = load_pictures(form, dir, 1, {1600, 1200});
  form.cursor_buttonClick();
  form.chain_buttonClick();
  form.frame.frame_half_width = 30;
  form.frame.frame_half_height = 20;
  form.accept_frame_buttonClick();

  form.Image_canvasMouseMove({264, 212});  // picture pixel (803, 600)
  QCOMPARE(form.Image_canvas->picture(), with_frame(rasters[0], 773, 580, 833, 620));
  press(form, Qt::Key_Left);
  press(form, Qt::Key_Left);
  press(form, Qt::Key_Up);
  QCOMPARE(form.frame.frame_left, 771);  // one picture pixel a press

  form.Image_canvasMouseDown(Qt::LeftButton, {264, 212});
  const QPoint centre((form.frame.frame_left + form.frame.frame_right) / 2,
                      (form.frame.frame_top + form.frame.frame_bottom) / 2);
  QCOMPARE(point_of(form.record_at(0)), QPoint(801, 599));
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

void CropFrameTest::every_edge_is_taken_and_the_frame_hangs_on_the_mouse_data() {
  QTest::addColumn<QSize>("size");
  QTest::addColumn<bool>("actual_size");
  QTest::addColumn<int>("zoom_ins");
  QTest::newRow("landscape, fitted") << QSize(1600, 1200) << false << 0;
  QTest::newRow("portrait, fitted") << QSize(1200, 1600) << false << 0;
  QTest::newRow("3000 x 2000, fitted") << QSize(3000, 2000) << false << 0;
  QTest::newRow("landscape, actual size") << QSize(1600, 1200) << true << 0;
  QTest::newRow("landscape, 2:1") << QSize(1600, 1200) << true << 1;
  QTest::newRow("small, 4:1") << QSize(100, 80) << false << 3;
}

// Frame editing starts with the frame along the part of the picture in view; each edge is taken
// with the mouse four screen pixels off its drawn line, outside or inside.  In the run that
// follows, the frame hangs centred on the mouse near each corner of the picture in view and in
// the middle.
void CropFrameTest::every_edge_is_taken_and_the_frame_hangs_on_the_mouse() {
  QFETCH(QSize, size);
  QFETCH(bool, actual_size);
  QFETCH(int, zoom_ins);
  Ttovra_form form;
  load_pictures(form, dir, 2, size);
  if (actual_size) form.actual_size_item->trigger();
  for (int i = 0; i < zoom_ins; ++i) form.zoom_in_item->trigger();
  form.cursor_buttonClick();
  form.chain_buttonClick();
  const tovra::CanvasView view = form.Image_canvas->view();
  const QRect canvas = form.Image_canvas->rect();
  const QPointF top_left =
      tovra::picture_to_canvas(view, QPointF(form.frame.frame_left, form.frame.frame_top));
  const QPointF bottom_right =
      tovra::picture_to_canvas(view, QPointF(form.frame.frame_right, form.frame.frame_bottom));
  const QRect drawn = QRectF(top_left, bottom_right).toRect();
  QVERIFY2(canvas.contains(drawn), "the frame starts in view");
  const QPoint middle = drawn.center();
  const struct {
    QPoint at;
    int edge;
  } takes[] = {
      {{drawn.left() - 4, middle.y()}, edge_left},     {{drawn.left() + 4, middle.y()}, edge_left},
      {{drawn.right() + 4, middle.y()}, edge_right},   {{drawn.right() - 4, middle.y()}, edge_right},
      {{middle.x(), drawn.top() - 4}, edge_top},       {{middle.x(), drawn.top() + 4}, edge_top},
      {{middle.x(), drawn.bottom() + 4}, edge_bottom}, {{middle.x(), drawn.bottom() - 4}, edge_bottom}};
  for (const auto& take : takes) {
    if (!canvas.contains(take.at)) continue;  // the mouse cannot be there
    form.Image_canvasMouseMove(middle);
    QCOMPARE(form.frame.hover_edges, std::uint8_t(0));
    form.Image_canvasMouseMove(take.at);
    if (form.frame.hover_edges != take.edge)
      QFAIL(qPrintable(QString("at (%1, %2) the edges taken are %3, not %4")
                           .arg(take.at.x())
                           .arg(take.at.y())
                           .arg(form.frame.hover_edges)
                           .arg(take.edge)));
  }

  form.frame.frame_half_width = form.frame.frame_half_height = 5;
  form.accept_frame_buttonClick();
  const QRect in_view = QRectF(tovra::picture_to_canvas(view, {0, 0}),
                               tovra::picture_to_canvas(view, QPointF(size.width(), size.height())))
                            .toRect() &
                        canvas;
  const QPoint inset(12, 12);
  for (const QPoint at : {in_view.topLeft() + inset, in_view.topRight() + QPoint(-12, 12), in_view.center(),
                          in_view.bottomLeft() + QPoint(12, -12), in_view.bottomRight() - inset}) {
    form.Image_canvasMouseMove(at);
    // The frame's centre pixel is the one drawn under the mouse: the mouse is on it, or within
    // the rounding of one screen pixel where a screen pixel shows several picture pixels.
    const QPointF centre((form.frame.frame_left + form.frame.frame_right) / 2 + 0.5,
                         (form.frame.frame_top + form.frame.frame_bottom) / 2 + 0.5);
    const QPointF on_canvas = tovra::picture_to_canvas(view, centre);
    const double reach = std::max(1.0, view.scale_x() / 2);
    if (std::abs(on_canvas.x() - (at.x() + 0.5)) > reach || std::abs(on_canvas.y() - (at.y() + 0.5)) > reach)
      QFAIL(qPrintable(QString("mouse (%1, %2), frame centre drawn at (%3, %4)")
                           .arg(at.x())
                           .arg(at.y())
                           .arg(on_canvas.x())
                           .arg(on_canvas.y())));
  }
}

void CropFrameTest::a_frame_never_sized_hangs_at_a_quarter_of_the_picture() {
  Ttovra_form form;
  const QList<QImage> rasters = load_pictures(form, dir, 1, {1600, 1200});
  form.cursor_buttonClick();
  form.chain_buttonClick();
  form.accept_frame_buttonClick();
  form.Image_canvasMouseMove({264, 212});  // picture pixel (803, 600)
  QCOMPARE(form.Image_canvas->picture(), with_frame(rasters[0], 603, 450, 1003, 750));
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
