// Scaling pictures down for the display by averaging: what each shown pixel holds, and that the
// picture's depth in memory does not change what is shown.

#include <QtTest>

#include "imaging/area_scaling.h"

using tovra::smooth_scaled;

namespace {

// Distinct colours, with grey levels that differ too.
QImage pattern(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y, qRgb(37 * x % 256, 53 * y % 256, (x * y) % 256));
  return image;
}

}  // namespace

class AreaScalingTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void shown_pixels_are_box_means();
  void depth_does_not_change_what_is_shown_data();
  void depth_does_not_change_what_is_shown();
};

void AreaScalingTest::shown_pixels_are_box_means() {
  // Black and white dots in a 2 x 2 box show as middle grey.
  QImage checker(2, 2, QImage::Format_Grayscale8);
  checker.fill(0);
  checker.setPixel(0, 0, 0xffffffff);
  checker.setPixel(1, 1, 0xffffffff);
  QCOMPARE(smooth_scaled(checker, {1, 1}).pixel(0, 0), qRgb(128, 128, 128));
  // Five columns into two: the first three make the first shown column, the last two the second.
  QImage row(5, 1, QImage::Format_Grayscale8);
  for (int x = 0; x < 5; ++x) row.scanLine(0)[x] = uchar(10 * x);
  const QImage two = smooth_scaled(row, {2, 1});
  QCOMPARE(two.format(), QImage::Format_RGB32);
  QCOMPARE(qGray(two.pixel(0, 0)), 10);
  QCOMPARE(qGray(two.pixel(1, 0)), 35);
}

void AreaScalingTest::depth_does_not_change_what_is_shown_data() {
  QTest::addColumn<QSize>("source");
  QTest::addColumn<QSize>("shown");
  QTest::newRow("halved") << QSize(64, 48) << QSize(32, 24);
  QTest::newRow("uneven") << QSize(67, 41) << QSize(20, 13);
  QTest::newRow("one axis") << QSize(50, 30) << QSize(50, 7);
}

void AreaScalingTest::depth_does_not_change_what_is_shown() {
  QFETCH(QSize, source);
  QFETCH(QSize, shown);
  const QImage colour = pattern(source);
  const QImage from_32 = smooth_scaled(colour, shown);
  QCOMPARE(from_32.size(), shown);
  QCOMPARE(smooth_scaled(colour.convertToFormat(QImage::Format_RGB888), shown), from_32);
  const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
  QCOMPARE(smooth_scaled(grey, shown), smooth_scaled(grey.convertToFormat(QImage::Format_RGB32), shown));
}

QTEST_GUILESS_MAIN(AreaScalingTest)
#include "test_area_scaling.moc"
