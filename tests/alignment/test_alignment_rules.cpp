// The alignment rules that need no window: the point stored for a click, the crop
// extents and the cut, and the crop frame's drag, hover, key-step, nudge and follow rules.

#include <QtTest>

#include "alignment/alignment_geometry.h"
#include "imaging/picture.h"
#include "test_support.h"

namespace {

// Records the rectangles the frame inverts.
struct RecordingSurface : FrameSurface {
  QList<EdgeRect> drawn;
  void invert_focus_rect(int l, int t, int r, int b) override { drawn.append({l, t, r, b}); }
};

constexpr quint64 shown_serial = 7;

// A frame being edited on a 200 x 150 picture: left 50, top 20, right 100, bottom 80.
FrameState editing_frame() {
  FrameState f;
  f.frame_fixed = false;
  f.frame_left = 50, f.frame_top = 20, f.frame_right = 100, f.frame_bottom = 80;
  f.shown_width = 200, f.shown_height = 150;
  f.adopt(0, shown_serial);
  return f;
}

EdgeRect edges(const FrameState& f) {
  return {f.frame_left, f.frame_top, f.frame_right, f.frame_bottom};
}

}  // namespace

Q_DECLARE_METATYPE(StoredPoint)
Q_DECLARE_METATYPE(tovra::Zoom)
Q_DECLARE_METATYPE(EdgeRect)
Q_DECLARE_METATYPE(FrameCursor)

class AlignmentRulesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void conversion_data();
  void conversion();
  void conversion_survives_degenerate_sizes();
  void snap_radius_is_six_screen_pixels_or_more();
  void worked_crop_example_cut_pixel_for_pixel();
  void cut_outside_the_source_is_black();
  void cut_of_no_positive_size_or_beyond_any_picture();
  void drag_limits_data();
  void drag_limits();
  void drag_recomputes_half_sizes();
  void hover_data();
  void hover();
  void key_steps_data();
  void key_steps();
  void nudge_limits_data();
  void nudge_limits();
  void follow_redraws_only_its_own_frame();
};

void AlignmentRulesTest::conversion_data() {
  QTest::addColumn<QSize>("picture");
  QTest::addColumn<tovra::Zoom>("zoom");
  QTest::addColumn<QPointF>("centre");
  QTest::addColumn<QPoint>("click");
  QTest::addColumn<StoredPoint>("stored");
  QTest::addColumn<QPoint>("in_picture");
  // The canvas of the 529 x 425 panel, 527 x 423, throughout; stored is x, y, offset_left,
  // offset_top.  Fitted, a picture not larger than the canvas stands at the panel's margin and
  // keeps the stored values it always had; a larger one stores the pixel drawn under the click.
  const tovra::Zoom fit;
  QTest::newRow("smaller") << QSize(400, 300) << fit << QPointF() << QPoint(250, 200)
                           << StoredPoint{250, 200, 64, 62} << QPoint(186, 138);
  QTest::newRow("margin click") << QSize(400, 300) << fit << QPointF() << QPoint(10, 5)
                                << StoredPoint{10, 5, 64, 62} << QPoint(-54, -57);
  // Shown 527 x 395 at (0, 15): canvas column 264 shows columns 803.04.. of 1600.
  QTest::newRow("larger") << QSize(1600, 1200) << fit << QPointF() << QPoint(264, 212)
                          << StoredPoint{803, 600, 0, 0} << QPoint(803, 600);
  QTest::newRow("larger, origin, above the picture")
      << QSize(1600, 1200) << fit << QPointF() << QPoint(0, 0) << StoredPoint{1, -45, 0, 0} << QPoint(1, -45);
  // Shown 212 x 423 at (158, 0).
  QTest::newRow("taller only") << QSize(400, 800) << fit << QPointF() << QPoint(264, 212)
                               << StoredPoint{200, 401, 0, 0} << QPoint(200, 401);
  QTest::newRow("the panel's size") << QSize(529, 425) << fit << QPointF() << QPoint(100, 50)
                                    << StoredPoint{100, 50, 0, 0} << QPoint(100, 50);
  QTest::newRow("panel's width, taller") << QSize(529, 800) << fit << QPointF() << QPoint(264, 212)
                                         << StoredPoint{265, 401, 0, 0} << QPoint(265, 401);
  QTest::newRow("the canvas's width: no margin left of it")
      << QSize(527, 300) << fit << QPointF() << QPoint(100, 50) << StoredPoint{100, 50, 0, 62}
      << QPoint(100, -12);
  // Zoomed views store the pixel with no offset.
  QTest::newRow("actual size, centred on (800, 600)")
      << QSize(1600, 1200) << tovra::Zoom{false, 1, 1} << QPointF(800, 600) << QPoint(264, 212)
      << StoredPoint{800, 600, 0, 0} << QPoint(800, 600);
  QTest::newRow("4:1, a small picture stays centred")
      << QSize(100, 80) << tovra::Zoom{false, 4, 1} << QPointF(0, 0) << QPoint(185, 135)
      << StoredPoint{30, 20, 0, 0} << QPoint(30, 20);
}

void AlignmentRulesTest::conversion() {
  QFETCH(QSize, picture);
  QFETCH(tovra::Zoom, zoom);
  QFETCH(QPointF, centre);
  QFETCH(QPoint, click);
  QFETCH(StoredPoint, stored);
  QFETCH(QPoint, in_picture);
  const tovra::CanvasView view = tovra::make_view(picture, QSize(527, 423), zoom, centre);
  const StoredPoint got = canvas_to_point(click, view);
  QCOMPARE(QList<int>({got.x, got.y, got.offset_left, got.offset_top}),
           QList<int>({stored.x, stored.y, stored.offset_left, stored.offset_top}));
  QCOMPARE(QPoint(got.x - got.offset_left, got.y - got.offset_top), in_picture);
}

void AlignmentRulesTest::conversion_survives_degenerate_sizes() {
  // A canvas of no size and extreme aspect ratios give finite values, never a crash.
  const auto on = [](QSize picture, QSize canvas) { return tovra::make_view(picture, canvas, {}, {}); };
  QCOMPARE(canvas_to_point({3, 3}, on({100, 100}, {0, 0})), (StoredPoint{3, 3, 0, 0}));
  // One column shown as one canvas column, at the panel's margin.
  QCOMPARE(canvas_to_point({5, 5}, on({1, 100000}, {527, 423})), (StoredPoint{5, 1300, 264, 0}));
  QCOMPARE(canvas_to_point({0, 0}, on({0, 0}, {527, 423})), (StoredPoint{0, 0, 0, 0}));
  QCOMPARE(canvas_to_point({INT_MAX, INT_MIN}, on({100000, 1}, {2, 2})).x, INT_MAX);
}

void AlignmentRulesTest::snap_radius_is_six_screen_pixels_or_more() {
  QCOMPARE(snap_radius(1.0), 6.0);
  QCOMPARE(snap_radius(1.0 / 11), 66.0);  // a 6000 x 4000 frame fitted: eleven pixels a screen pixel
  QCOMPARE(snap_radius(16.0), 5.0);       // a few picture pixels however closely one looks
}

void AlignmentRulesTest::worked_crop_example_cut_pixel_for_pixel() {
  const CropExtents extents = crop_extents({{186, 138, 400, 300}, {190, 135, 400, 300}});
  QCOMPARE(extents, (CropExtents{186, 210, 135, 162}));
  QCOMPARE(target_rect_for(extents), (EdgeRect{0, 0, 396, 297}));
  QCOMPARE(source_rect_for(186, 138, extents), (EdgeRect{0, 3, 396, 300}));
  QCOMPARE(source_rect_for(190, 135, extents), (EdgeRect{4, 0, 400, 297}));

  const QImage source = gradient_picture(400, 300);
  const QImage cut = cut_picture(source, source_rect_for(190, 135, extents), target_rect_for(extents));
  QCOMPARE(cut.size(), QSize(396, 297));
  for (int j = 0; j < cut.height(); ++j)
    for (int i = 0; i < cut.width(); ++i)
      if (cut.pixel(i, j) != source.pixel(4 + i, j)) QFAIL(qPrintable(QString("pixel %1,%2").arg(i).arg(j)));
  // The alignment point stands at (crop_left, crop_top) in the cut.
  QCOMPARE(cut.pixel(186, 135), source.pixel(190, 135));

  // Source and cut stay independent, whether or not they share memory, and the cut outlives it.
  QImage scratch = gradient_picture(400, 300);
  QImage shared = cut_picture(scratch, {4, 0, 400, 297}, {0, 0, 396, 297});
  scratch.fill(Qt::white);
  QCOMPARE(shared.pixel(0, 0), source.pixel(4, 0));
  shared.setPixel(1, 1, qRgb(0, 255, 0));
  QCOMPARE(scratch.pixel(5, 1), qRgb(255, 255, 255));
  scratch = QImage();
  QCOMPARE(shared.pixel(395, 296), source.pixel(399, 296));
}

void AlignmentRulesTest::cut_outside_the_source_is_black() {
  // Extents read from a file may reach beyond the picture on every side.
  QImage source = gradient_picture(10, 8);
  const QImage cut = cut_picture(source, {-2, -3, 12, 9}, {0, 0, 14, 12});
  QCOMPARE(cut.size(), QSize(14, 12));
  for (int j = 0; j < 12; ++j)
    for (int i = 0; i < 14; ++i) {
      const bool inside = i >= 2 && i < 12 && j >= 3 && j < 11;
      const QRgb expected = inside ? source.pixel(i - 2, j - 3) : qRgb(0, 0, 0);
      if (cut.pixel(i, j) != expected) QFAIL(qPrintable(QString("pixel %1,%2").arg(i).arg(j)));
    }
  // Entirely outside: all black, of the target's size.
  const QImage away = cut_picture(source, {500, 500, 504, 502}, {0, 0, 4, 2});
  QCOMPARE(away.size(), QSize(4, 2));
  QCOMPARE(away.pixel(3, 1), qRgb(0, 0, 0));
}

void AlignmentRulesTest::cut_of_no_positive_size_or_beyond_any_picture() {
  const QImage source = gradient_picture(10, 10);
  QVERIFY(cut_picture(source, {0, 0, 0, 5}, {0, 0, 0, 5}).isNull());
  QVERIFY(cut_picture(source, {3, 3, 1, 1}, {0, 0, -2, -2}).isNull());
  QVERIFY(cut_picture(source, {0, 0, 5, 0}, {0, 0, 5, -1}).isNull());
  QVERIFY_THROWS_EXCEPTION(tovra::PictureError,
                           cut_picture(source, {0, 0, 100000, 100000}, {0, 0, 100000, 100000}));
  // Extents near the integer range give held sums, not overflow.
  QCOMPARE(target_rect_for({INT_MAX, INT_MAX, 1, 1}).right, INT_MAX);
  QCOMPARE(source_rect_for(INT_MIN, 0, {5, 0, 0, 0}).left, INT_MIN);
}

void AlignmentRulesTest::drag_limits_data() {
  QTest::addColumn<int>("grabbed");
  QTest::addColumn<QPoint>("mouse");
  QTest::addColumn<EdgeRect>("after");
  // Frame left 50, top 20, right 100, bottom 80 on a 200 x 150 picture.
  QTest::newRow("left to 0") << int(edge_left) << QPoint(0, 50) << EdgeRect{0, 20, 100, 80};
  QTest::newRow("left to 93") << int(edge_left) << QPoint(93, 50) << EdgeRect{93, 20, 100, 80};
  QTest::newRow("left not to 94") << int(edge_left) << QPoint(94, 50) << EdgeRect{50, 20, 100, 80};
  QTest::newRow("left not to -1") << int(edge_left) << QPoint(-1, 50) << EdgeRect{50, 20, 100, 80};
  QTest::newRow("right to 57") << int(edge_right) << QPoint(57, 50) << EdgeRect{50, 20, 57, 80};
  QTest::newRow("right not to 56") << int(edge_right) << QPoint(56, 50) << EdgeRect{50, 20, 100, 80};
  QTest::newRow("right to 199") << int(edge_right) << QPoint(199, 50) << EdgeRect{50, 20, 199, 80};
  QTest::newRow("right not to 200") << int(edge_right) << QPoint(200, 50) << EdgeRect{50, 20, 100, 80};
  QTest::newRow("top to 0") << int(edge_top) << QPoint(70, 0) << EdgeRect{50, 0, 100, 80};
  QTest::newRow("top not to 74") << int(edge_top) << QPoint(70, 74) << EdgeRect{50, 20, 100, 80};
  QTest::newRow("bottom to 27") << int(edge_bottom) << QPoint(70, 27) << EdgeRect{50, 20, 100, 27};
  QTest::newRow("bottom not to 150") << int(edge_bottom) << QPoint(70, 150) << EdgeRect{50, 20, 100, 80};
  QTest::newRow("nothing grabbed") << 0 << QPoint(70, 50) << EdgeRect{50, 20, 100, 80};
}

void AlignmentRulesTest::drag_limits() {
  QFETCH(int, grabbed);
  QFETCH(QPoint, mouse);
  QFETCH(EdgeRect, after);
  FrameState f = editing_frame();
  f.dragging = true;
  f.grabbed_edges = std::uint8_t(grabbed);
  RecordingSurface surface;
  f.drag(mouse.x(), mouse.y(), surface, 0, shown_serial);
  QCOMPARE(edges(f), after);
  // A move is an erase at the old place and a draw at the new one; a refused move draws nothing.
  const EdgeRect before{50, 20, 100, 80};
  if (after == before)
    QVERIFY(surface.drawn.isEmpty());
  else
    QCOMPARE(surface.drawn, (QList<EdgeRect>{before, after}));
}

void AlignmentRulesTest::drag_recomputes_half_sizes() {
  FrameState f = editing_frame();
  f.frame_left = 12, f.frame_right = 30, f.frame_top = 20, f.frame_bottom = 40;
  f.dragging = true;
  f.grabbed_edges = edge_left;
  RecordingSurface surface;
  f.drag(10, 30, surface, 0, shown_serial);
  QCOMPARE(f.frame_left, 10);
  QCOMPARE(f.frame_half_width, 11);
  QCOMPARE(f.frame_half_height, 11);
  // Not dragging: nothing moves and the half sizes stay.
  f.dragging = false;
  f.frame_half_width = 0;
  f.drag(5, 30, surface, 0, shown_serial);
  QCOMPARE(f.frame_left, 10);
  QCOMPARE(f.frame_half_width, 0);
}

void AlignmentRulesTest::hover_data() {
  QTest::addColumn<int>("hovered_before");
  QTest::addColumn<QPoint>("mouse");
  QTest::addColumn<int>("hovered");
  QTest::addColumn<FrameCursor>("cursor");
  // Frame left 50, top 20, right 100, bottom 80; the tolerance is below 6 pixels.
  QTest::newRow("left, 5 outside") << 0 << QPoint(45, 50) << int(edge_left) << FrameCursor::size_we;
  QTest::newRow("left, 6 outside") << 0 << QPoint(44, 50) << 0 << FrameCursor::normal;
  QTest::newRow("left, 5 inside") << 0 << QPoint(55, 50) << int(edge_left) << FrameCursor::size_we;
  QTest::newRow("inside, away") << int(edge_left) << QPoint(56, 50) << 0 << FrameCursor::normal;
  QTest::newRow("right") << 0 << QPoint(105, 50) << int(edge_right) << FrameCursor::size_we;
  QTest::newRow("top, above") << 0 << QPoint(70, 15) << int(edge_top) << FrameCursor::size_ns;
  QTest::newRow("top, 6 above") << 0 << QPoint(70, 14) << 0 << FrameCursor::normal;
  QTest::newRow("bottom") << 0 << QPoint(70, 85) << int(edge_bottom) << FrameCursor::size_ns;
  QTest::newRow("corner takes the side") << 0 << QPoint(52, 22) << int(edge_left) << FrameCursor::size_we;
  QTest::newRow("top at the left edge's column") << 0 << QPoint(50, 18) << 0 << FrameCursor::keep;
  QTest::newRow("left kept outside the span")
      << int(edge_left) << QPoint(47, 10) << int(edge_left) << FrameCursor::keep;
}

void AlignmentRulesTest::hover() {
  QFETCH(int, hovered_before);
  QFETCH(QPoint, mouse);
  QFETCH(int, hovered);
  QFETCH(FrameCursor, cursor);
  FrameState f = editing_frame();
  f.hover_edges = std::uint8_t(hovered_before);
  QCOMPARE(f.hover(mouse.x(), mouse.y()), cursor);
  QCOMPARE(int(f.hover_edges), hovered);
}

void AlignmentRulesTest::key_steps_data() {
  QTest::addColumn<int>("grabbed");
  QTest::addColumn<EdgeRect>("start");
  QTest::addColumn<QList<int>>("keys");
  QTest::addColumn<EdgeRect>("after");
  const int L = Qt::Key_Left, R = Qt::Key_Right, U = Qt::Key_Up, D = Qt::Key_Down;
  QTest::newRow("left from 0 goes to -1, then stays")
      << int(edge_left) << EdgeRect{0, 20, 100, 80} << QList<int>{L, L, R} << EdgeRect{-1, 20, 100, 80};
  QTest::newRow("left right and back")
      << int(edge_left) << EdgeRect{50, 20, 100, 80} << QList<int>{R, R, L} << EdgeRect{51, 20, 100, 80};
  QTest::newRow("left to 6 from the right, then stays")
      << int(edge_left) << EdgeRect{93, 20, 100, 80} << QList<int>{R, R, L} << EdgeRect{94, 20, 100, 80};
  QTest::newRow("right to the width, then stays")
      << int(edge_right) << EdgeRect{50, 20, 199, 80} << QList<int>{R, R, L} << EdgeRect{50, 20, 200, 80};
  QTest::newRow("top with up and down only")
      << int(edge_top) << EdgeRect{50, 20, 100, 80} << QList<int>{U, L, R} << EdgeRect{50, 19, 100, 80};
  QTest::newRow("bottom to the height")
      << int(edge_bottom) << EdgeRect{50, 20, 100, 149} << QList<int>{D, D} << EdgeRect{50, 20, 100, 150};
  QTest::newRow("nothing grabbed") << 0 << EdgeRect{50, 20, 100, 80} << QList<int>{L, U}
                                   << EdgeRect{50, 20, 100, 80};
}

void AlignmentRulesTest::key_steps() {
  QFETCH(int, grabbed);
  QFETCH(EdgeRect, start);
  QFETCH(QList<int>, keys);
  QFETCH(EdgeRect, after);
  FrameState f = editing_frame();
  f.frame_left = start.left, f.frame_top = start.top, f.frame_right = start.right,
  f.frame_bottom = start.bottom;
  f.dragging = true;
  f.grabbed_edges = std::uint8_t(grabbed);
  f.frame_half_width = 3;
  RecordingSurface surface;
  for (int key : keys) {
    f.key_up = true;  // each key released before the next press
    f.step_edge(key, surface, 0, shown_serial);
    QCOMPARE(f.key_up, grabbed == 0);
  }
  QCOMPARE(edges(f), after);
  QCOMPARE(f.frame_half_width, 3);  // only a drag recomputes it
  QCOMPARE(surface.drawn.size() % 2, 0);
}

void AlignmentRulesTest::nudge_limits_data() {
  QTest::addColumn<QPoint>("mouse");
  QTest::addColumn<int>("key");
  QTest::addColumn<QPoint>("nudge");
  // Half sizes 11 on a 200 x 150 picture; ten presses each.
  QTest::newRow("left at column 10") << QPoint(10, 50) << int(Qt::Key_Left) << QPoint(-6, 0);
  QTest::newRow("right at column 190") << QPoint(190, 50) << int(Qt::Key_Right) << QPoint(5, 0);
  QTest::newRow("up at row 10") << QPoint(100, 10) << int(Qt::Key_Up) << QPoint(0, -6);
  QTest::newRow("down at row 140") << QPoint(100, 140) << int(Qt::Key_Down) << QPoint(0, 5);
  QTest::newRow("other key") << QPoint(100, 50) << int(Qt::Key_A) << QPoint(0, 0);
}

void AlignmentRulesTest::nudge_limits() {
  QFETCH(QPoint, mouse);
  QFETCH(int, key);
  QFETCH(QPoint, nudge);
  FrameState f;
  f.frame_half_width = f.frame_half_height = 11;
  f.shown_width = 200, f.shown_height = 150;
  RecordingSurface surface;
  f.follow(mouse.x(), mouse.y(), surface, 0, shown_serial);
  for (int i = 0; i < 10; ++i) {
    f.nudge(key);
    f.place(surface, 0, shown_serial);
  }
  QCOMPARE(QPoint(f.nudge_x, f.nudge_y), nudge);
  QCOMPARE(edges(f), (EdgeRect{mouse.x() - 11 + nudge.x(), mouse.y() - 11 + nudge.y(),
                               mouse.x() + 11 + nudge.x(), mouse.y() + 11 + nudge.y()}));
}

void AlignmentRulesTest::follow_redraws_only_its_own_frame() {
  FrameState f;
  f.frame_half_width = 5, f.frame_half_height = 4;
  f.shown_width = 100, f.shown_height = 80;
  f.nudge_x = 3;  // left from the previous image
  f.adopt(0, 1);
  RecordingSurface surface;
  // A newly shown copy carries no frame: nothing is erased, the frame is hung afresh without
  // the nudge.
  f.follow(20, 30, surface, 1, 2);
  QCOMPARE(surface.drawn, (QList<EdgeRect>{{15, 26, 25, 34}}));
  QCOMPARE(f.nudge_x, 0);
  // The same copy again: erase at the old place, draw at the new one.
  surface.drawn.clear();
  f.nudge(Qt::Key_Right);
  f.place(surface, 1, 2);
  f.follow(40, 30, surface, 1, 2);
  QCOMPARE(surface.drawn.last(), (EdgeRect{36, 26, 46, 34}));
  QCOMPARE(surface.drawn.size(), 4);
  // The same index shown again as a new copy counts as new.
  surface.drawn.clear();
  f.follow(40, 30, surface, 1, 3);
  QCOMPARE(surface.drawn.size(), 1);
  // Outside the picture the frame stays where it is.
  surface.drawn.clear();
  const EdgeRect before = edges(f);
  f.follow(100, 30, surface, 1, 3);
  f.follow(-1, 30, surface, 1, 3);
  QVERIFY(surface.drawn.isEmpty());
  QCOMPARE(edges(f), before);
}

QTEST_GUILESS_MAIN(AlignmentRulesTest)
#include "test_alignment_rules.moc"
