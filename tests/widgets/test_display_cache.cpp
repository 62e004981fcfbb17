// Showing large pictures through the canvas's kept display copies: what the canvas shows after
// the copies are reused, after drawing on the canvas and after a resize.

#include <QtTest>

#include "widgets/display_cache.h"
#include "widgets/image_canvas.h"

namespace {

// A picture whose left half is red and right half blue, larger than the canvases used here.
QImage halves(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::blue);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width() / 2; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
  return image;
}

QImage shown(tovra::ImageCanvas& canvas) {
  return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class DisplayCacheTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void copies_are_reused_until_the_picture_changes();
  void least_recently_used_copies_go_over_budget();
  void frame_drawn_on_the_canvas_is_gone_when_the_picture_is_shown_again();
  void resized_canvas_shows_the_picture_at_its_new_size();
};

void DisplayCacheTest::copies_are_reused_until_the_picture_changes() {
  tovra::DisplayCache cache;
  QImage picture = halves({400, 200});
  const QImage first = cache.scaled(picture, {100, 50});
  QCOMPARE(first.size(), QSize(100, 50));
  QCOMPARE(cache.scaled(picture, {100, 50}).cacheKey(), first.cacheKey());
  QVERIFY(cache.scaled(picture, {200, 100}).cacheKey() != first.cacheKey());

  picture.fill(Qt::green);
  const QImage after = cache.scaled(picture, {100, 50});
  QCOMPARE(after.pixel(10, 10), qRgb(0, 255, 0));
}

void DisplayCacheTest::least_recently_used_copies_go_over_budget() {
  const QSize size(100, 50);
  tovra::DisplayCache cache(2 * 100 * 50 * 4);  // room for two copies
  const QImage a = halves({400, 200}), b = halves({400, 200}), c = halves({400, 200});
  const qint64 a_copy = cache.scaled(a, size).cacheKey();
  cache.scaled(b, size);
  cache.scaled(a, size);  // a is now used more recently than b
  cache.scaled(c, size);  // so b goes
  QCOMPARE(cache.size(), 2);
  QCOMPARE(cache.scaled(a, size).cacheKey(), a_copy);
  QCOMPARE(cache.size(), 2);
}

void DisplayCacheTest::frame_drawn_on_the_canvas_is_gone_when_the_picture_is_shown_again() {
  tovra::ImageCanvas canvas;
  canvas.resize(100, 100);
  const QImage picture = halves({400, 200});
  canvas.set_picture(picture);
  const QImage clean = shown(canvas);
  canvas.invert_focus_rect(40, 40, 360, 160);
  QVERIFY(shown(canvas) != clean);
  QCOMPARE(picture, halves({400, 200}));  // the picture given is untouched

  canvas.set_picture(picture);
  QCOMPARE(shown(canvas), clean);
}

void DisplayCacheTest::resized_canvas_shows_the_picture_at_its_new_size() {
  tovra::ImageCanvas canvas;
  canvas.resize(100, 100);
  canvas.set_picture(halves({400, 200}));
  QCOMPARE(canvas.shown_rect(), QRect(0, 26, 100, 50));  // at the panel's margin
  canvas.resize(200, 200);
  QCOMPARE(canvas.shown_rect(), QRect(0, 51, 200, 100));
  const QImage image = shown(canvas);
  QCOMPARE(image.pixel(10, 100), qRgb(255, 0, 0));
  QCOMPARE(image.pixel(190, 100), qRgb(0, 0, 255));
  QCOMPARE(image.pixel(100, 20), canvas.palette().window().color().rgb());  // above the picture
}

QTEST_MAIN(DisplayCacheTest)
#include "test_display_cache.moc"
