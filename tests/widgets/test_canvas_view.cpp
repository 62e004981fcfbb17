// The one mapping between picture and canvas: where a view places the picture at each zoom and
// pan, the round trip of pixels through it, the zoom steps, and the overview of a partial view.

#include <QtTest>
#include <cmath>

#include "widgets/canvas_geometry.h"

using tovra::CanvasView;
using tovra::Zoom;

Q_DECLARE_METATYPE(Zoom)

namespace {

constexpr Zoom fit;
constexpr Zoom actual{false, 1, 1};

}  // namespace

class CanvasViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void placement_data();
  void placement();
  void round_trip_data();
  void round_trip();
  void zoom_steps_data();
  void zoom_steps();
  void overview_data();
  void overview();
};

void CanvasViewTest::placement_data() {
  QTest::addColumn<QSize>("picture");
  QTest::addColumn<Zoom>("zoom");
  QTest::addColumn<QPointF>("centre");
  QTest::addColumn<QRect>("placed");
  // The 527 x 423 canvas of the start-up window throughout.
  QTest::newRow("fit, smaller: the panel's margin")
      << QSize(400, 300) << fit << QPointF() << QRect(64, 62, 400, 300);
  QTest::newRow("fit, as large as the canvas")
      << QSize(527, 423) << fit << QPointF() << QRect(0, 0, 527, 423);
  QTest::newRow("fit, landscape camera frame")
      << QSize(1600, 1200) << fit << QPointF(10, 10) << QRect(0, 15, 527, 395);
  QTest::newRow("fit, portrait") << QSize(1200, 1600) << fit << QPointF() << QRect(106, 0, 317, 423);
  QTest::newRow("actual size, centred on a point")
      << QSize(1600, 1200) << actual << QPointF(300, 1000) << QRect(-36, -788, 1600, 1200);
  QTest::newRow("actual size, centre held on the picture")
      << QSize(1600, 1200) << actual << QPointF(-50, 1300) << QRect(264, -988, 1600, 1200);
  QTest::newRow("4:1 of a small picture, larger across only")
      << QSize(200, 80) << Zoom{false, 4, 1} << QPointF(25.5, 70) << QRect(162, 52, 800, 320);
  QTest::newRow("1/4 below the fit") << QSize(1600, 1200) << Zoom{false, 1, 4} << QPointF()
                                     << QRect(64, 62, 400, 300);
  QTest::newRow("1/3 rounds the size")
      << QSize(1000, 1000) << Zoom{false, 1, 3} << QPointF() << QRect(98, 46, 333, 333);
}

void CanvasViewTest::placement() {
  QFETCH(QSize, picture);
  QFETCH(Zoom, zoom);
  QFETCH(QPointF, centre);
  QFETCH(QRect, placed);
  const CanvasView view = tovra::make_view(picture, {527, 423}, zoom, centre);
  QCOMPARE(view.placed, placed);
  QCOMPARE(view.picture, picture);
}

void CanvasViewTest::round_trip_data() {
  QTest::addColumn<QSize>("picture");
  QTest::addColumn<Zoom>("zoom");
  QTest::addColumn<QPointF>("centre");
  QTest::addColumn<QPoint>("pixel");
  QTest::addColumn<QPoint>("drawn_at");  // the canvas pixel that shows the pixel's centre
  QTest::newRow("smaller, own size") << QSize(400, 300) << fit << QPointF() << QPoint(186, 138)
                                     << QPoint(250, 200);
  QTest::newRow("fitted 1600 x 1200")
      << QSize(1600, 1200) << fit << QPointF() << QPoint(1500, 100) << QPoint(494, 48);
  QTest::newRow("fitted 6000 x 4000")
      << QSize(6000, 4000) << fit << QPointF() << QPoint(5900, 300) << QPoint(518, 63);
  QTest::newRow("fitted portrait") << QSize(1200, 1600) << fit << QPointF() << QPoint(30, 1590)
                                   << QPoint(114, 420);
  QTest::newRow("actual size, panned")
      << QSize(6000, 4000) << actual << QPointF(5000, 3000) << QPoint(4990, 3010) << QPoint(254, 222);
  QTest::newRow("16:1") << QSize(6000, 4000) << Zoom{false, 16, 1} << QPointF(100.5, 100.5) << QPoint(101, 99)
                        << QPoint(280, 196);
  QTest::newRow("1/16") << QSize(6000, 4000) << Zoom{false, 1, 16} << QPointF() << QPoint(3000, 2000)
                        << QPoint(264, 212);
  QTest::newRow("2/3") << QSize(1600, 1200) << Zoom{false, 2, 3} << QPointF(800, 600) << QPoint(1000, 500)
                       << QPoint(397, 145);
}

// A pixel's centre is drawn at the canvas pixel given; a click on every canvas pixel around it
// stores a pixel drawn under that canvas pixel (within the rounding of one screen pixel) and
// clicking on a stored pixel's place gives it back.
void CanvasViewTest::round_trip() {
  QFETCH(QSize, picture);
  QFETCH(Zoom, zoom);
  QFETCH(QPointF, centre);
  QFETCH(QPoint, pixel);
  QFETCH(QPoint, drawn_at);
  const CanvasView view = tovra::make_view(picture, {527, 423}, zoom, centre);
  const QPointF drawn = tovra::picture_to_canvas(view, QPointF(pixel) + QPointF(0.5, 0.5));
  QCOMPARE(QPoint(int(std::floor(drawn.x())), int(std::floor(drawn.y()))), drawn_at);
  const double per_canvas_pixel = 1 / view.scale_x();
  if (per_canvas_pixel <= 1) QCOMPARE(tovra::picture_pixel_at(view, drawn_at), pixel);

  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      const QPoint at = drawn_at + QPoint(dx, dy);
      const QPoint got = tovra::picture_pixel_at(view, at);
      // The stored pixel's area overlaps the clicked canvas pixel.
      const QRectF area(tovra::picture_to_canvas(view, QPointF(got)),
                        tovra::picture_to_canvas(view, QPointF(got) + QPointF(1, 1)));
      if (!area.intersects(QRectF(at, QSizeF(1, 1))))
        QFAIL(qPrintable(
            QString("canvas (%1, %2) stores (%3, %4)").arg(at.x()).arg(at.y()).arg(got.x()).arg(got.y())));
      // And that pixel, clicked where it is drawn, is stored again.
      const QPointF back = tovra::picture_to_canvas(view, QPointF(got) + QPointF(0.5, 0.5));
      const QPoint back_at(int(std::floor(back.x())), int(std::floor(back.y())));
      if (per_canvas_pixel <= 1) QCOMPARE(tovra::picture_pixel_at(view, back_at), got);
      QVERIFY(std::abs(tovra::picture_pixel_at(view, back_at).x() - got.x()) <= per_canvas_pixel);
    }
}

void CanvasViewTest::zoom_steps_data() {
  QTest::addColumn<QSize>("picture");
  QTest::addColumn<Zoom>("from");
  QTest::addColumn<int>("steps");
  QTest::addColumn<Zoom>("to");
  // Fitting 1600 x 1200 to 527 x 423 gives a scale of 0.329; from the fit, a step is at least a
  // tenth larger or smaller (1/3 would look the same).
  QTest::newRow("in from fit") << QSize(1600, 1200) << fit << 1 << Zoom{false, 1, 2};
  QTest::newRow("out from fit") << QSize(1600, 1200) << fit << -1 << Zoom{false, 1, 4};
  QTest::newRow("three in from fit reach 1:1") << QSize(1600, 1200) << fit << 3 << actual;
  QTest::newRow("in from 1:1") << QSize(1600, 1200) << actual << 1 << Zoom{false, 2, 1};
  QTest::newRow("out from 2:3") << QSize(1600, 1200) << Zoom{false, 2, 3} << -1 << Zoom{false, 1, 2};
  QTest::newRow("in stops at 16:1") << QSize(100, 80) << Zoom{false, 12, 1} << 3 << Zoom{false, 16, 1};
  QTest::newRow("out stops at 1/16") << QSize(100, 80) << Zoom{false, 1, 12} << -2 << Zoom{false, 1, 16};
  QTest::newRow("a small picture's fit is 1:1") << QSize(100, 80) << fit << 1 << Zoom{false, 2, 1};
  QTest::newRow("below 1/16 fitted: no step out") << QSize(20000, 100) << fit << -1 << fit;
}

void CanvasViewTest::zoom_steps() {
  QFETCH(QSize, picture);
  QFETCH(Zoom, from);
  QFETCH(int, steps);
  QFETCH(Zoom, to);
  const Zoom got = tovra::zoom_step(from, steps, picture, {527, 423});
  QCOMPARE(got.fit, to.fit);
  if (!to.fit) QCOMPARE(QPoint(got.num, got.den), QPoint(to.num, to.den));
}

void CanvasViewTest::overview_data() {
  QTest::addColumn<QSize>("picture");
  QTest::addColumn<QSize>("canvas");
  QTest::addColumn<Zoom>("zoom");
  QTest::addColumn<QPointF>("centre");
  QTest::addColumn<bool>("partial");
  QTest::addColumn<QRect>("overview");  // with its corner at (4, 20)
  QTest::addColumn<QRectF>("box");      // the view's box in it
  // 1600 x 800 at its own size on 400 x 300: the overview is 75 pixels (a quarter of 300) wide,
  // a twentieth of the picture; the view, centred on (800, 400), covers x 600..1000, y 250..550.
  QTest::newRow("own size, centred") << QSize(1600, 800) << QSize(400, 300) << actual << QPointF(800, 400)
                                     << true << QRect(4, 20, 75, 38)
                                     << QRectF(QPointF(4 + 600 / 21.333, 20 + 250 / 21.0526),
                                               QPointF(4 + 1000 / 21.333, 20 + 550 / 21.0526));
  // Pushed against the left edge, the view's centre stays on the picture: the box starts at the
  // overview's edge, cut where the canvas reaches beyond the picture.
  QTest::newRow("centre on the left edge")
      << QSize(1600, 800) << QSize(400, 300) << actual << QPointF(0, 400) << true << QRect(4, 20, 75, 38)
      << QRectF(QPointF(4, 20 + 250 / 21.0526), QPointF(4 + 200 / 21.333, 20 + 550 / 21.0526));
  // A tall picture on a large canvas: at most 160 pixels.
  QTest::newRow("cap of 160") << QSize(1000, 2000) << QSize(1200, 900) << Zoom{false, 2, 1}
                              << QPointF(500, 1000) << true << QRect(4, 20, 80, 160)
                              << QRectF(QPointF(4 + 200 / 12.5, 20 + 775 / 12.5),
                                        QPointF(4 + 800 / 12.5, 20 + 1225 / 12.5));
  QTest::newRow("fitted: no overview") << QSize(1600, 800) << QSize(400, 300) << fit << QPointF() << false
                                       << QRect(4, 20, 75, 38) << QRectF(4, 20, 75, 38);
  QTest::newRow("smaller than the canvas")
      << QSize(300, 200) << QSize(400, 300) << actual << QPointF(150, 100) << false << QRect(4, 20, 75, 50)
      << QRectF(4, 20, 75, 50);
  QTest::newRow("canvas too small") << QSize(1600, 800) << QSize(60, 60) << actual << QPointF(800, 400)
                                    << true << QRect() << QRectF();
}

// The overview shows the whole picture and the box where the view is; a press in the box's middle
// gives back the view's centre, and a press beyond the overview a point on the picture's edge.
void CanvasViewTest::overview() {
  QFETCH(QSize, picture);
  QFETCH(QSize, canvas);
  QFETCH(Zoom, zoom);
  QFETCH(QPointF, centre);
  QFETCH(bool, partial);
  QFETCH(QRect, overview);
  QFETCH(QRectF, box);
  const CanvasView view = tovra::make_view(picture, canvas, zoom, centre);
  QCOMPARE(tovra::view_is_partial(view), partial);
  const QRect place = tovra::panner_rect(picture, canvas, QPoint(4, 20));
  QCOMPARE(place, overview);
  if (place.isEmpty()) return;
  const QRectF shown = tovra::panner_view_box(view, place);
  for (const auto& [got, wanted] : {std::pair{shown.left(), box.left()},
                                    {shown.top(), box.top()},
                                    {shown.right(), box.right()},
                                    {shown.bottom(), box.bottom()}})
    QVERIFY2(std::abs(got - wanted) < 0.6, qPrintable(QString("%1 against %2").arg(got).arg(wanted)));
  if (!partial) return;
  // Where the canvas reaches beyond the picture the box is cut, and its middle is not the view's.
  const bool whole_box = view.placed.contains(QRect(QPoint(0, 0), canvas));
  if (whole_box) {
    const QPointF back = tovra::panner_to_picture(place, picture, shown.center());
    const QPointF seen = tovra::view_centre(view);
    const double tolerance = double(picture.width()) / place.width();  // one overview pixel
    QVERIFY(std::abs(back.x() - seen.x()) <= tolerance);
    QVERIFY(std::abs(back.y() - seen.y()) <= tolerance);
  }
  QCOMPARE(tovra::panner_to_picture(place, picture, QPointF(-50, 1000)), QPointF(0, picture.height()));
}

QTEST_GUILESS_MAIN(CanvasViewTest)
#include "test_canvas_view.moc"
