// The canvas as the user sees it at each zoom: pixels one to one at actual size, enlarged sharp,
// reduced smooth; the wheel and the mouse moving the view; the zoom and centre kept when the next
// picture comes; the crop frame one screen pixel wide at any zoom; the zoom shown in a corner, and
// below it the overview that moves the view; a click takes the keyboard.

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "imaging/picture.h"
#include "test_support.h"
#include "widgets/image_canvas.h"
#include "widgets/panner.h"

namespace {

QImage shown(tovra::ImageCanvas& canvas) {
  return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Where the zoom is written over the picture, and the overview below it when it shows.
QRect zoom_corner(const tovra::ImageCanvas& canvas) {
  const QRect zoom = canvas.findChild<QLabel*>()->geometry();
  const tovra::Panner* panner = canvas.panner();
  return panner->isHidden() ? zoom : zoom | panner->geometry();
}

// Black and white pixels in turn: any smoothing shows grey.
QImage checkerboard(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  return image;
}

void send_mouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &event);
}

// Presses `button` at `from`, moves to `to` and releases there.
void drag(QWidget& w, Qt::MouseButton button, QPoint from, QPoint to) {
  send_mouse(w, QEvent::MouseButtonPress, button, from, button);
  send_mouse(w, QEvent::MouseMove, Qt::NoButton, (from + to) / 2, button);
  send_mouse(w, QEvent::MouseMove, Qt::NoButton, to, button);
  send_mouse(w, QEvent::MouseButtonRelease, button, to, Qt::NoButton);
}

// 16-bit linear data in blocks of 20 x 20 pixels, dark and bright in turn, as a FITS frame holds it.
tovra::Picture block_data(QSize size) {
  auto data = std::make_shared<tovra::PictureData>();
  data->type = tovra::SampleType::u16;
  data->width = size.width();
  data->height = size.height();
  data->allocate();
  for (int y = 0; y < size.height(); ++y) {
    auto* row = reinterpret_cast<quint16*>(data->row(y));
    for (int x = 0; x < size.width(); ++x) row[x] = (x / 20 + y / 20) % 2 ? 40000 : 1000 + x + y;
  }
  return tovra::Picture(tovra::PictureKind::fits, std::shared_ptr<const tovra::PictureData>(data));
}

void wheel(QWidget& w, QPoint at, int notches) {
  QWheelEvent event(QPointF(at), w.mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&w, &event);
}

}  // namespace

class ImageCanvasTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void actual_size_shows_each_pixel_once();
  void enlarged_pixels_are_sharp_and_reduced_ones_smooth();
  void wheel_zooms_about_the_pointer();
  void middle_drag_pans_and_left_drag_only_where_allowed();
  void zoom_and_centre_are_kept_for_the_next_picture();
  void frame_is_one_screen_pixel_wide_at_any_zoom();
  void zoom_is_shown_in_a_corner();
  void overview_shows_the_view_and_moves_it();
  void a_click_takes_the_keyboard();
  void linear_data_shows_its_rendering_at_every_zoom_data();
  void linear_data_shows_its_rendering_at_every_zoom();
};

void ImageCanvasTest::actual_size_shows_each_pixel_once() {
  tovra::ImageCanvas canvas;
  canvas.resize(200, 150);
  const QImage picture = gradient_picture(1000, 800);
  canvas.set_picture(picture);
  canvas.actual_size();
  // About the view's centre: fitted at 188 x 150 from (7, 0), the picture point at the canvas's
  // centre was (494.7, 400), and stays there.
  QCOMPARE(canvas.shown_rect(), QRect(-395, -325, 1000, 800));
  const QImage image = shown(canvas);
  for (int y = 0; y < 150; y += 7)
    for (int x = 0; x < 200; x += 7)
      if (!zoom_corner(canvas).contains(x, y) && image.pixel(x, y) != picture.pixel(x + 395, y + 325))
        QFAIL(qPrintable(QString("canvas (%1, %2)").arg(x).arg(y)));
}

void ImageCanvasTest::enlarged_pixels_are_sharp_and_reduced_ones_smooth() {
  tovra::ImageCanvas canvas;
  canvas.resize(200, 150);
  canvas.set_picture(checkerboard({400, 300}));
  // Fitted at a half: every shown pixel averages black and white.
  const QImage reduced = shown(canvas);
  const int grey = qRed(reduced.pixel(100, 75));
  QVERIFY2(grey > 60 && grey < 200, qPrintable(QString::number(grey)));

  canvas.zoom_about(4, {0, 0});  // 2/3, 1:1, 2:1, 3:1
  QCOMPARE(canvas.zoom(), (tovra::Zoom{false, 3, 1}));
  const QImage enlarged = shown(canvas);
  const QRect placed = canvas.shown_rect();
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      const QPoint pixel((x - placed.left()) / 3, (y - placed.top()) / 3);
      const QRgb expected = (pixel.x() + pixel.y()) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
      if (!zoom_corner(canvas).contains(x, y) && enlarged.pixel(x, y) != expected)
        QFAIL(qPrintable(QString("canvas (%1, %2)").arg(x).arg(y)));
    }
}

void ImageCanvasTest::wheel_zooms_about_the_pointer() {
  tovra::ImageCanvas canvas;
  canvas.resize(300, 200);
  canvas.set_picture(gradient_picture(1600, 1200));
  const QPoint pointer(40, 170);
  const QPoint under = tovra::picture_pixel_at(canvas.view(), pointer);
  wheel(canvas, pointer, 2);
  QCOMPARE(canvas.zoom(), (tovra::Zoom{false, 1, 3}));
  wheel(canvas, pointer, 4);
  QCOMPARE(canvas.zoom(), (tovra::Zoom{false, 2, 1}));
  // The pixel under the pointer at 2:1 is the one that was under it fitted (which spanned more
  // than five picture pixels) give or take that span.
  const QPoint now = tovra::picture_pixel_at(canvas.view(), pointer);
  QVERIFY2((now - under).manhattanLength() <= 6, qPrintable(QString("%1,%2").arg(now.x()).arg(now.y())));
  // Zooming back out the same way returns to the same view.
  wheel(canvas, pointer, -1);
  const QPoint at_one = tovra::picture_pixel_at(canvas.view(), pointer);
  wheel(canvas, pointer, 1);
  wheel(canvas, pointer, -1);
  QCOMPARE(tovra::picture_pixel_at(canvas.view(), pointer), at_one);
}

void ImageCanvasTest::middle_drag_pans_and_left_drag_only_where_allowed() {
  tovra::ImageCanvas canvas;
  canvas.resize(300, 200);
  canvas.set_picture(gradient_picture(1600, 1200));
  canvas.actual_size();
  int clicks = 0;
  QObject::connect(&canvas, &tovra::ImageCanvas::clicked, [&] { ++clicks; });

  const QPoint grabbed = tovra::picture_pixel_at(canvas.view(), {100, 100});
  drag(canvas, Qt::MiddleButton, {100, 100}, {160, 70});
  QCOMPARE(tovra::picture_pixel_at(canvas.view(), {160, 70}), grabbed);

  bool allowed = false;
  canvas.set_left_drag_rule([&] { return allowed; });
  const QRect before = canvas.shown_rect();
  drag(canvas, Qt::LeftButton, {160, 70}, {100, 100});
  QCOMPARE(canvas.shown_rect(), before);
  QCOMPARE(clicks, 1);  // a left click means something here: it is a click

  allowed = true;
  drag(canvas, Qt::LeftButton, {160, 70}, {100, 100});
  QCOMPARE(tovra::picture_pixel_at(canvas.view(), {100, 100}), grabbed);
  QCOMPARE(clicks, 1);  // a drag is not a click

  // The view's centre stays on the picture however far it is dragged.
  for (int i = 0; i < 4; ++i) drag(canvas, Qt::MiddleButton, {0, 0}, {299, 199});
  QCOMPARE(tovra::view_centre(canvas.view()), QPointF(0, 0));
}

void ImageCanvasTest::zoom_and_centre_are_kept_for_the_next_picture() {
  tovra::ImageCanvas canvas;
  canvas.resize(300, 200);
  canvas.set_picture(gradient_picture(1600, 1200), QPointF(500, 400));
  canvas.actual_size();
  drag(canvas, Qt::MiddleButton, {150, 100}, {100, 100});
  const QPointF centre = tovra::view_centre(canvas.view());

  // Another picture with an anchor: the anchor keeps its place on the canvas.
  canvas.set_picture(gradient_picture(1600, 1200), QPointF(620, 310));
  QCOMPARE(canvas.zoom(), (tovra::Zoom{false, 1, 1}));
  QCOMPARE(tovra::view_centre(canvas.view()), centre + QPointF(120, -90));
  // Without an anchor the centre stays in picture coordinates.
  canvas.set_picture(gradient_picture(1600, 1200));
  QCOMPARE(tovra::view_centre(canvas.view()), centre + QPointF(120, -90));
  // A smaller picture holds the centre on itself.
  canvas.set_picture(gradient_picture(700, 500));
  QCOMPARE(tovra::view_centre(canvas.view()), QPointF(700, 500));
  // Fitting is kept too: each picture is fitted.
  canvas.fit_to_window();
  canvas.set_picture(gradient_picture(1600, 1200));
  QCOMPARE(canvas.shown_rect(), QRect(17, 0, 267, 200));
}

void ImageCanvasTest::frame_is_one_screen_pixel_wide_at_any_zoom() {
  tovra::ImageCanvas canvas;
  canvas.resize(200, 150);
  QImage black(400, 300, QImage::Format_RGB32);
  black.fill(Qt::black);
  canvas.set_picture(black);
  canvas.zoom_about(5, {0, 0});  // 2/3, 1:1, 2:1, 3:1, 4:1
  QCOMPARE(canvas.zoom(), (tovra::Zoom{false, 4, 1}));
  const QPoint o = canvas.shown_rect().topLeft();
  // Clear of the upper left corner, where the zoom and the overview stand.
  canvas.invert_focus_rect(20, 10, 40, 30);

  // Picture pixels 20..39 across and 10..29 down cover canvas columns 80..159 and rows 40..119
  // from the picture's corner; the frame is their outer line of canvas pixels, dotted.
  const QImage framed = shown(canvas);
  const int left = o.x() + 80, right = o.x() + 159, top = o.y() + 40, bottom = o.y() + 119;
  QVERIFY(QRect(0, 0, 200, 150).contains(QRect(QPoint(left - 1, top - 1), QPoint(right + 1, bottom + 1))));
  auto lit = [&](int x, int y) { return framed.pixel(x, y) == qRgb(255, 255, 255); };
  auto dotted = [&](QPoint from, QPoint step, int count) {
    for (int i = 0; i + 1 < count; ++i) {
      const QPoint p = from + i * step;
      if (lit(p.x(), p.y()) == lit(p.x() + step.x(), p.y() + step.y())) return false;
    }
    return true;
  };
  QVERIFY(dotted({left, top}, {1, 0}, right - left + 1));
  QVERIFY(dotted({left, bottom}, {1, 0}, right - left + 1));
  QVERIFY(dotted({left, top}, {0, 1}, bottom - top + 1));
  QVERIFY(dotted({right, top}, {0, 1}, bottom - top + 1));
  // Nothing beside the line, outside or inside.
  for (int x = left + 1; x < right; ++x) QVERIFY(!lit(x, top - 1) && !lit(x, top + 1) && !lit(x, bottom - 1));
  for (int y = top + 1; y < bottom; ++y)
    QVERIFY(!lit(left - 1, y) && !lit(left + 1, y) && !lit(right + 1, y));

  // The picture as shown, in picture pixels, holds the frame; the picture given does not.
  QVERIFY(canvas.picture() != black);
  QCOMPARE(black.pixel(10, 5), qRgb(0, 0, 0));
  // Drawn again, it is gone.
  canvas.invert_focus_rect(20, 10, 40, 30);
  QCOMPARE(canvas.picture(), black);
  const QImage cleared = shown(canvas);
  for (int x = left; x <= right; ++x) QCOMPARE(cleared.pixel(x, top), qRgb(0, 0, 0));
}

void ImageCanvasTest::zoom_is_shown_in_a_corner() {
  tovra::ImageCanvas canvas;
  canvas.resize(527, 423);
  canvas.show();
  canvas.set_picture(gradient_picture(1600, 1200));
  const QLabel* label = canvas.findChild<QLabel*>();
  QVERIFY(label && label->isVisible());
  QCOMPARE(label->text(), QString("Fit 33%"));
  QCOMPARE(label->geometry().topLeft(), QPoint(0, 0));
  canvas.actual_size();
  QCOMPARE(label->text(), QString("100%"));
  canvas.zoom_about(-7, {0, 0});
  QCOMPARE(label->text(), QString("8.3%"));
  // A picture no larger than the canvas is shown at its own size when fitted.
  canvas.fit_to_window();
  canvas.set_picture(gradient_picture(100, 80));
  QCOMPARE(label->text(), QString("Fit 100%"));
}

// Zoomed in, the overview stands below the zoom with a box where the view is; a press in it centres
// the view there and a drag carries it along, and neither reaches the picture beneath as a press
// or a click (which would take a point during a capture run).  Fitted again, it goes.
void ImageCanvasTest::overview_shows_the_view_and_moves_it() {
  tovra::ImageCanvas canvas;
  canvas.resize(400, 300);
  canvas.show();
  const QImage picture = gradient_picture(1600, 1200);
  canvas.set_picture(picture);
  tovra::Panner* panner = canvas.panner();
  QVERIFY(panner->isHidden());
  canvas.actual_size();
  QVERIFY(panner->isVisible());
  // 75 pixels (a quarter of the canvas's height) for 1600: a scale of 3/64.
  const QRect place = panner->geometry().adjusted(1, 1, -1, -1);
  QCOMPARE(place.size(), QSize(75, 56));
  QVERIFY(place.top() > zoom_corner(canvas).top() + canvas.findChild<QLabel*>()->height());
  const auto box_on_canvas = [&] { return panner->view_box().translated(panner->pos()); };
  const auto near = [](QPointF a, QPointF b, double within) {
    return std::abs(a.x() - b.x()) <= within && std::abs(a.y() - b.y()) <= within;
  };
  QVERIFY(near(box_on_canvas().center(), QPointF(place.center()) + QPointF(0.5, 0.5), 1));
  // The box is drawn where it is said to be: its frame is yellow.
  const QImage drawn = panner->grab().toImage();
  const QPoint frame_pixel = panner->view_frame().topLeft() + QPoint(3, 0);
  QCOMPARE(drawn.pixel(frame_pixel), qRgb(255, 220, 0));

  QSignalSpy pressed(&canvas, &tovra::ImageCanvas::mouse_pressed);
  QSignalSpy clicked(&canvas, &tovra::ImageCanvas::clicked);
  // Pressed at the overview's point for picture (1200, 900): the view centres there.
  const QPoint target = place.topLeft() + QPoint(1200 * 3 / 64, 900 * 3 / 64) - panner->pos();
  tovra::Panner* overview = panner;
  send_mouse(*overview, QEvent::MouseButtonPress, Qt::LeftButton, target, Qt::LeftButton);
  QVERIFY(near(tovra::view_centre(canvas.view()), QPointF(1200, 900), 64.0 / 3));
  QVERIFY(near(box_on_canvas().center(), QPointF(target + panner->pos()) + QPointF(0.5, 0.5), 1.5));
  // Dragged to the upper left corner and beyond: the view follows, held on the picture.
  send_mouse(*overview, QEvent::MouseMove, Qt::NoButton, target - QPoint(20, 20), Qt::LeftButton);
  QVERIFY(
      near(tovra::view_centre(canvas.view()), QPointF(1200 - 20 * 64 / 3.0, 900 - 20 * 64 / 3.0), 64.0 / 3));
  send_mouse(*overview, QEvent::MouseMove, Qt::NoButton, QPoint(-30, -30), Qt::LeftButton);
  send_mouse(*overview, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(-30, -30), Qt::NoButton);
  QCOMPARE(canvas.shown_rect().topLeft(), QPoint(200, 150));  // picture (0, 0) at the canvas's centre
  QCOMPARE(pressed.count(), 0);
  QCOMPARE(clicked.count(), 0);
  // The picture shown beside the overview is the part in view.
  const QImage image = shown(canvas);
  QCOMPARE(image.pixel(250, 200), picture.pixel(50, 50));

  canvas.fit_to_window();
  QVERIFY(panner->isHidden());
}

// Keys typed in a field go to the window's commands again once the picture is clicked.
void ImageCanvasTest::a_click_takes_the_keyboard() {
  QWidget window;
  auto* field = new QLineEdit(&window);
  auto* canvas = new tovra::ImageCanvas(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(field);
  layout->addWidget(canvas);
  window.resize(300, 300);
  canvas->set_picture(gradient_picture(100, 80));
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  field->setFocus();
  QTest::keyClicks(field, "12");
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->rect().center());
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(canvas));
  QCOMPARE(field->text(), "12");
}

// A picture of linear data is shown through its stretched rendering whether it is fitted, reduced
// to a part, at its own size or enlarged: each canvas pixel inside a block shows the block's grey.
void ImageCanvasTest::linear_data_shows_its_rendering_at_every_zoom_data() {
  QTest::addColumn<int>("steps");  // zoom steps in from the fitted view
  QTest::newRow("fitted") << 0;
  QTest::newRow("part reduced") << 2;  // 1/2, larger than the canvas
  QTest::newRow("own size") << 4;
  QTest::newRow("enlarged") << 5;
}

void ImageCanvasTest::linear_data_shows_its_rendering_at_every_zoom() {
  QFETCH(int, steps);
  tovra::ImageCanvas canvas;
  canvas.resize(200, 150);
  const tovra::Picture picture = block_data({800, 600});
  const QImage rendering = picture.raster();
  canvas.show_picture(picture);
  QCOMPARE(canvas.picture_size(), QSize(800, 600));
  for (int i = 0; i < steps; ++i) canvas.zoom_in();
  if (steps == 2) QCOMPARE(canvas.zoom(), (tovra::Zoom{false, 1, 2}));
  const QImage image = shown(canvas);
  int compared = 0;
  for (int y = 0; y < 150; y += 3)
    for (int x = 0; x < 200; x += 3) {
      const QPointF at = tovra::canvas_to_picture(canvas.view(), QPointF(x + 0.5, y + 0.5));
      const int px = int(at.x()), py = int(at.y());
      // Pixels within a few of a block's edge are averaged with the next block when reduced.
      if (px % 20 < 5 || px % 20 > 14 || py % 20 < 5 || py % 20 > 14) continue;
      if (zoom_corner(canvas).contains(x, y)) continue;
      const int expected = qGray(rendering.pixel(px, py));
      if (std::abs(qGray(image.pixel(x, y)) - expected) > 3)
        QFAIL(qPrintable(QString("canvas (%1, %2) shows %3 for %4")
                             .arg(x)
                             .arg(y)
                             .arg(qGray(image.pixel(x, y)))
                             .arg(expected)));
      ++compared;
    }
  QVERIFY(compared > 100);
}

QTEST_MAIN(ImageCanvasTest)
#include "test_image_canvas.moc"
