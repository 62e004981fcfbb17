// The difference view: the shown image less the reference, each less its own sky level, shown grey
// where nothing changed, light where the shown image is brighter and dark where it is fainter.

#include <QtTest>
#include <cmath>

#include "blink_field.h"
#include "imaging/difference.h"

using namespace blink;

using namespace tovra;

namespace {

const QPoint before(50, 40), after(58, 44);  // where a moving object was, and where it went

enum class Kind { fits, colour_png, jpeg };

// A picture of `field` as a FITS file, a 16-bit colour PNG or an 8-bit JPEG (its raster only, the
// physical values scaled down to grey levels) holds it.
Picture picture_of(const Field& field, Kind kind) {
  if (kind == Kind::fits) return Picture(PictureKind::fits, field_data(field, Storage::fits_i16));
  if (kind == Kind::colour_png) return Picture(PictureKind::png, field_data(field, Storage::u16_colour));
  QImage raster(field.width, field.height, QImage::Format_RGB32);
  for (int y = 0; y < field.height; ++y)
    for (int x = 0; x < field.width; ++x) {
      const int grey = int(std::clamp(std::lround((field_value(field, x, y) - 800) / 4), 0L, 255L));
      raster.setPixel(x, y, qRgb(grey, grey, grey));
    }
  return Picture(PictureKind::jpeg, raster);
}

Field field_with(QPoint object, double sky = 1000) {
  Field field;
  field.sky = sky;
  field.stars = {{QPointF(20, 20), 600}, {QPointF(130, 90), 250}, {object, 400}};  // none clipped in the JPEG
  return field;
}

QImage difference(const Picture& shown, const Picture& reference, QSize size) {
  return difference_image(shown, reference, QRectF(QPointF(0, 0), shown.raster().size()), size);
}

// The greys of `image` that differ from mid grey by more than `tolerance`, as "x,y:grey" words.
QStringList off_grey(const QImage& image, int tolerance) {
  QStringList found;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (std::abs(qGray(image.pixel(x, y)) - 128) > tolerance)
        found << QString("%1,%2:%3").arg(x).arg(y).arg(qGray(image.pixel(x, y)));
  return found;
}

}  // namespace

Q_DECLARE_METATYPE(Kind)

class DifferenceTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void unchanged_shows_flat_grey_data();
  void unchanged_shows_flat_grey();
  void moved_object_shows_light_and_dark_data();
  void moved_object_shows_light_and_dark();
  void span_follows_the_noise_shown();
  void only_pictures_of_one_size();
};

void DifferenceTest::unchanged_shows_flat_grey_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<double>("sky_change");
  QTest::newRow("FITS, identical") << Kind::fits << 0.0;
  QTest::newRow("FITS, brighter sky") << Kind::fits << 300.0;
  QTest::newRow("FITS, fainter sky") << Kind::fits << -200.0;
  QTest::newRow("16-bit colour PNG, brighter sky") << Kind::colour_png << 300.0;
  QTest::newRow("JPEG, identical") << Kind::jpeg << 0.0;
  QTest::newRow("JPEG, brighter sky") << Kind::jpeg << 120.0;  // 30 grey levels
}

// Two exposures of a field in which nothing moved: the difference is mid grey everywhere, even
// when the sky's glow changed between them.
void DifferenceTest::unchanged_shows_flat_grey() {
  QFETCH(Kind, kind);
  QFETCH(double, sky_change);
  const Picture reference = picture_of(field_with(before), kind);
  const Picture shown = picture_of(field_with(before, 1000 + sky_change), kind);
  const QImage image = difference(shown, reference, shown.raster().size());
  QCOMPARE(image.size(), shown.raster().size());
  QCOMPARE(off_grey(image, 1), QStringList());
}

void DifferenceTest::moved_object_shows_light_and_dark_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<int>("scale");  // the display copy's size, as a fraction of the picture's
  QTest::newRow("FITS") << Kind::fits << 1;
  QTest::newRow("FITS, at half size") << Kind::fits << 2;
  QTest::newRow("16-bit colour PNG") << Kind::colour_png << 1;
  QTest::newRow("JPEG") << Kind::jpeg << 1;
  QTest::newRow("JPEG, at half size") << Kind::jpeg << 2;
}

// An object that moved between the exposures: light where it is now, dark where it was, and
// grey elsewhere, the fixed stars included.
void DifferenceTest::moved_object_shows_light_and_dark() {
  QFETCH(Kind, kind);
  QFETCH(int, scale);
  const Picture reference = picture_of(field_with(before), kind);
  const Picture shown = picture_of(field_with(after, 1100), kind);
  const QImage image = difference(shown, reference, shown.raster().size() / scale);
  const int was = qGray(image.pixel(before / scale)), is = qGray(image.pixel(after / scale));
  QVERIFY2(was < 40 && is > 215,
           qPrintable(QString("grey %1 where it was, %2 where it is").arg(was).arg(is)));
  QVERIFY2(std::abs(was + is - 255) <= 2, "a change shows as light as the opposite change shows dark");
  // Grey everywhere but near the object's two places.
  for (const QString& spot : off_grey(image, 1)) {
    const QStringList xy = spot.section(':', 0, 0).split(',');
    const QPoint p = QPoint(xy[0].toInt(), xy[1].toInt()) * scale;
    QVERIFY2((p - before).manhattanLength() <= 8 || (p - after).manhattanLength() <= 8, qPrintable(spot));
  }
}

// Two frames with noise 30 and 40 differ by noise 50; averaged four data pixels to a display pixel,
// by 25.
void DifferenceTest::span_follows_the_noise_shown() {
  const SkyLevel a{1000, 30}, b{1200, 40};
  QCOMPARE(difference_stretch(a, b).span, difference_span_sigmas * 50);
  QCOMPARE(difference_stretch(a, b, 4).span, difference_span_sigmas * 25);
  QCOMPARE(difference_stretch(a, b, 0.25).span, difference_span_sigmas * 50);  // enlarged: noise as it is
  QVERIFY(difference_stretch({}, {}).span > 0);
}

void DifferenceTest::only_pictures_of_one_size() {
  const Picture a = picture_of(field_with(before), Kind::fits);
  Field smaller = field_with(before);
  smaller.width -= 1;
  const Picture b = picture_of(smaller, Kind::fits);
  QVERIFY(can_difference(a, a));
  QVERIFY(!can_difference(a, b));
  QVERIFY(!can_difference(a, Picture()));
  QVERIFY_THROWS_EXCEPTION(PictureError, difference(a, b, QSize(10, 10)));
  // A FITS image against a JPEG of one size: taken on the rasters' luminance.
  QVERIFY(difference_on_data(a, a));
  QVERIFY(!difference_on_data(a, picture_of(field_with(before), Kind::jpeg)));
}

QTEST_GUILESS_MAIN(DifferenceTest)
#include "test_difference.moc"
