// "Find the other points" through the main window: when the command may be chosen, the points it
// stores in frames of one star field drifted against each other, the completed run, and a frame of
// another field left in the run for the user.

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QtTest>
#include <cmath>

#include "../imaging/star_field.h"
#include "alignment/alignment_geometry.h"
#include "alignment_fixture.h"
#include "imaging/picture.h"
#include "scripted_dialogs.h"

namespace {

// The star marked on the first frame of a size: near the middle of the sky, so that every drift
// keeps it in the frame.  A frame drifted by d shows it at its sky position + d.
QPointF reference_star(QSize size) {
  return {size.width() / 2 + 0.3, size.height() / 2 + 0.6};
}

// A frame of `size` showing the field `field_seed` drifted by `drift`, written as a 16-bit PNG.
QString write_frame(const QString& path, QSize size, QPoint drift, unsigned field_seed, unsigned noise_seed) {
  // The sky reaches a third of a frame beyond it each way, with about one star to 1000 pixels.
  const QRectF sky(-size.width() / 3.0, -size.height() / 3.0, size.width() * 5 / 3.0,
                   size.height() * 5 / 3.0);
  SkyFrame frame;
  frame.area = QRect(-drift, size);
  frame.seed = noise_seed;
  frame.stars = random_stars(sky, int(sky.width() * sky.height() / 1000), field_seed);
  frame.stars.push_back({reference_star(size), 5000, 1.4});
  const auto data = render_frame(frame);
  QImage image(size, QImage::Format_Grayscale16);
  for (int y = 0; y < size.height(); ++y) std::memcpy(image.scanLine(y), data->row(y), size.width() * 2);
  // Stored uncompressed (quality 100): compressing the noise would take most of the test's time.
  if (!image.save(path, "PNG", 100)) qFatal("cannot write %s", qPrintable(path));
  return path;
}

// How far `point` lies from the square that pixel `pixel` covers.
double distance_to_pixel(QPointF point, QPoint pixel) {
  const double dx = std::max({pixel.x() - point.x(), 0.0, point.x() - (pixel.x() + 1)});
  const double dy = std::max({pixel.y() - point.y(), 0.0, point.y() - (pixel.y() + 1)});
  return std::hypot(dx, dy);
}

// Clicks the canvas where it shows picture pixel `pixel`, as near as the canvas allows: a picture
// scaled down shows several pixels under one canvas position.
void click_pixel(Ttovra_form& form, QPoint pixel) {
  const tovra::CanvasView view = form.Image_canvas->view();
  QPoint best;
  int best_distance = INT_MAX;
  for (int y = 0; y < view.canvas.height(); ++y)
    for (int x = 0; x < view.canvas.width(); ++x) {
      const QPoint p = tovra::picture_pixel_at(view, {x, y});
      const int distance = (p - pixel).manhattanLength();
      if (distance < best_distance) best = {x, y}, best_distance = distance;
    }
  form.Image_canvasMouseDown(Qt::LeftButton, best);
}

QString record_text(const t_picture* r) {
  return QString("%1 at %2, %3").arg(r->name).arg(point_of(r).x()).arg(point_of(r).y());
}

}  // namespace

class FindPointsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

 private Q_SLOTS:
  void enabled_only_once_a_run_has_its_first_point();
  void finds_the_star_in_every_waiting_image_data();
  void finds_the_star_in_every_waiting_image();
  void another_field_stays_in_the_run();
};

void FindPointsTest::enabled_only_once_a_run_has_its_first_point() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  load_pictures(form, dir, 3, {40, 30});
  QVERIFY(form.align_menu->actions().contains(form.find_points_item));
  QCOMPARE(form.find_points_item->shortcut(), QKeySequence("Ctrl+F"));
  QVERIFY(!form.find_points_item->isEnabled());
  form.find_points_itemClick();  // outside a run nothing happens
  QVERIFY(dialogs.messages.isEmpty());

  form.chain_buttonClick();
  QVERIFY2(!form.find_points_item->isEnabled(), "enabled before the first point");
  form.Image_canvasMouseDown(Qt::LeftButton, {250, 200});
  QVERIFY2(form.find_points_item->isEnabled(), "disabled after the first point");
  form.chain_buttonClick();  // cancel
  QVERIFY2(!form.find_points_item->isEnabled(), "enabled after the run was cancelled");

  form.chain_buttonClick();
  for (int i = 0; i < 3; ++i) form.Image_canvasMouseDown(Qt::LeftButton, {250, 200});
  QCOMPARE(form.capture.chain_state, std::uint8_t(1));
  QVERIFY2(!form.find_points_item->isEnabled(), "enabled after the run was complete");
}

void FindPointsTest::finds_the_star_in_every_waiting_image_data() {
  QTest::addColumn<QSize>("size");
  QTest::addColumn<int>("cursor_mode");
  QTest::addColumn<QPoint>("beside");  // where the first point is taken from the star's pixel
  // Smaller than the panel (the points keep the centring margin), and larger (scaled down).
  QTest::newRow("400 x 300, point cursor") << QSize(400, 300) << 1 << QPoint();
  QTest::newRow("900 x 700, point cursor") << QSize(900, 700) << 1 << QPoint();
  QTest::newRow("400 x 300, extended cursor") << QSize(400, 300) << 2 << QPoint();
  // Every point keeps the first one's place beside the star, so that the cuts show the same sky
  // (with Snap to star off: on, the first point would move onto the star).
  QTest::newRow("400 x 300, first point beside the star") << QSize(400, 300) << 1 << QPoint(2, -1);
}

void FindPointsTest::finds_the_star_in_every_waiting_image() {
  QFETCH(QSize, size);
  QFETCH(int, cursor_mode);
  QFETCH(QPoint, beside);
  ScriptedDialogs dialogs;
  Ttovra_form form;
  // No drift, a small one, a quarter of the frame, and a quarter the other way.
  const QList<QPoint> drifts = {{0, 0},
                                {7, -4},
                                {size.width() / 4, size.height() / 4},
                                {-size.width() / 4 + 3, -size.height() / 4 + 2}};
  QStringList files;
  for (int i = 0; i < drifts.size(); ++i)
    files << write_frame(dir.filePath(QString("%1-%2.png").arg(QChar('a' + i)).arg(size.width())), size,
                         drifts[i], 7, 20 + i);
  dialogs.open_answers << files;
  form.add_buttonClick();
  form.finish_loading();
  if (form.frame.cursor_mode != cursor_mode) form.cursor_buttonClick();
  if (beside != QPoint()) form.snap_to_star_item->trigger();
  form.chain_buttonClick();
  if (cursor_mode == 2) {
    form.frame.frame_half_width = 40;
    form.frame.frame_half_height = 30;
    form.accept_frame_buttonClick();
  }
  QCOMPARE(form.capture.chain_state, std::uint8_t(4));
  click_pixel(form, reference_star(size).toPoint() + beside);
  if (cursor_mode == 2) {
    // The crop frame hangs on the mouse over the image now awaited.
    form.Image_canvasMouseMove({200, 150});
    QVERIFY(form.Image_canvas->picture() != form.set.current_picture->picture->raster());
  }

  form.find_points_item->trigger();

  QCOMPARE(dialogs.messages.size(), 1);
  QVERIFY2(dialogs.messages[0].text.contains("found in 3 of 3 images"), qPrintable(dialogs.messages[0].text));
  QCOMPARE(form.capture.chain_state, std::uint8_t(1));
  QVERIFY(!form.capture.awaiting_point);
  QVERIFY(!form.find_points_item->isEnabled());
  QCOMPARE(aligned_names(form).size(), 4);
  for (int i = 0; i < drifts.size(); ++i) {
    const t_picture* r = form.record_at(i);
    QCOMPARE(aligned_names(form).at(i), r->name);  // appended in list order
    QVERIFY2(distance_to_pixel(reference_star(size) + drifts[i] + beside, point_of(r)) <= 1,
             qPrintable(record_text(r)));
    // The same fields as a click on that picture: the centring margin where it is smaller.
    const StoredPoint click =
        canvas_to_point({0, 0}, tovra::make_view(size, form.Image_canvas->size(), tovra::Zoom{}, {}));
    QCOMPARE(r->offset_left, click.offset_left);
    QCOMPARE(r->offset_top, click.offset_top);
  }
  // The canvas shows its picture as it is: no crop frame is left drawn on it.
  QCOMPARE(form.Image_canvas->picture(), form.set.current_picture->picture->raster());
  QCOMPARE(dialogs.messages[0].caption, QString("Find the other points"));
  QCOMPARE(dialogs.messages[0].icon, tovra::MessageIcon::information);
}

void FindPointsTest::another_field_stays_in_the_run() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  const QSize size(400, 300);
  dialogs.open_answers << QStringList{write_frame(dir.filePath("a.png"), size, {0, 0}, 7, 1),
                                      write_frame(dir.filePath("b.png"), size, {5, 3}, 99, 2),
                                      write_frame(dir.filePath("c.png"), size, {-30, 20}, 7, 3),
                                      write_frame(dir.filePath("d.png"), size, {60, -40}, 7, 4)};
  form.add_buttonClick();
  form.finish_loading();
  if (form.frame.cursor_mode != 1) form.cursor_buttonClick();
  form.chain_buttonClick();
  click_pixel(form, reference_star(size).toPoint());
  form.find_points_itemClick();

  // b is offered as the next image of the run, and the message names it.
  QCOMPARE(form.capture.chain_state, std::uint8_t(4));
  QVERIFY(form.capture.awaiting_point);
  QCOMPARE(form.set.current_index, 1);
  QCOMPARE(form.Image_canvas->picture(), form.record_at(1)->picture->raster());
  QCOMPARE(aligned_names(form), (QStringList{"a.png", "c.png", "d.png"}));
  QCOMPARE(dialogs.messages.size(), 1);
  QVERIFY2(dialogs.messages[0].text.contains("found in 2 of 3 images") &&
               dialogs.messages[0].text.contains("b.png"),
           qPrintable(dialogs.messages[0].text));
  const QPoint found_c = point_of(form.record_at(2));

  // One click on b completes the run: the images found are not offered again.  (Without
  // snapping, the point is the pixel under the click.)
  form.snap_to_star_item->trigger();
  const QPoint clicked = tovra::picture_pixel_at(form.Image_canvas->view(), {250, 200});
  form.Image_canvasMouseDown(Qt::LeftButton, {250, 200});
  QCOMPARE(form.capture.chain_state, std::uint8_t(1));
  QCOMPARE(aligned_names(form), (QStringList{"a.png", "c.png", "d.png", "b.png"}));
  QCOMPARE(point_of(form.record_at(1)), clicked);
  QCOMPARE(point_of(form.record_at(2)), found_c);
}

QTEST_MAIN(FindPointsTest)
#include "test_find_points.moc"
