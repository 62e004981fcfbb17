// Camera raw files through LibRaw (which takes no picture narrower or lower than 22 pixels): a DNG of a
// colour filter mosaic comes back as its linear 16-bit mosaic less the black level, pixel by pixel, with its
// pattern, white balance and time stamp; a cut is exported as FITS that keeps the mosaic and its pattern;
// damaged files are refused with a message naming them.

#include <QTemporaryDir>
#include <QtTest>

#include "codecs/exposure_time.h"
#include "codecs/picture_codec.h"
#include "codecs/picture_writer.h"
#include "dng_fixture.h"
#include "fits_fixtures.h"
#include "imaging/picture.h"

using tovra::Picture;
using tovra::PictureKind;

namespace {

// A sky with stars of different colours: what a camera stores, black level included.
unsigned stored(int x, int y) {
  return 600 + unsigned((x * 37 + y * 91) % 400) + ((x - 9) * (x - 9) + (y - 6) * (y - 6) < 4 ? 9000 : 0);
}

QString load_error(const QString& path) {
  try {
    tovra::load_picture(path);
  } catch (const tovra::PictureError& e) {
    return e.what();
  }
  return {};
}

}  // namespace

class RawTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir;

 private Q_SLOTS:
  void mosaic_pixel_by_pixel_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("RGGB") << "RGGB" << 32 << 24;
    QTest::newRow("BGGR, odd size") << "BGGR" << 33 << 25;
    QTest::newRow("GRBG") << "GRBG" << 32 << 24;
    QTest::newRow("GBRG") << "GBRG" << 32 << 24;
  }

  void mosaic_pixel_by_pixel() {
    QFETCH(QString, pattern);
    QFETCH(int, width);
    QFETCH(int, height);
    DngImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < 4; ++i) image.pattern[size_t(i)] = uchar(QString("RGB").indexOf(pattern[i]));
    image.value = stored;
    image.black = 512;
    image.white = 16383;
    image.neutral = {0.5f, 1.0f, 0.8f};
    image.date_time = "2024:03:01 22:10:30";
    image.exposure = 30;
    const Picture picture = tovra::load_picture(write_dng(dir.filePath("frame.DNG"), image));
    QCOMPARE(picture.kind(), PictureKind::raw);
    const tovra::PictureData* data = picture.data();
    QVERIFY(data && data->mosaic);
    QCOMPARE(data->type, tovra::SampleType::u16);
    QCOMPARE(picture.size(), QSize(width, height));
    QCOMPARE(data->mosaic->name(), pattern);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) QCOMPARE(data->value(x, y), double(stored(x, y) - 512));
    // The camera's white balance is the inverse of its neutral, green 1.
    QCOMPARE(data->mosaic->gains[0], 2.0f);
    QCOMPARE(data->mosaic->gains[1], 1.0f);
    QCOMPARE(data->mosaic->gains[2], 1.25f);

    // The camera's clock, not known to be UTC, and the middle of the exposure.
    const auto time = tovra::read_exposure_time(picture.kind(), picture.original(), data->fits.cards);
    QVERIFY(time);
    QVERIFY(!time->utc);
    QCOMPARE(time->start, QDateTime(QDate(2024, 3, 1), QTime(22, 10, 30), Qt::UTC));
    QCOMPARE(time->mid, time->start.addSecs(15));
  }

  void cut_exports_as_fits_with_its_mosaic() {
    DngImage image;
    image.width = 32;
    image.height = 24;
    image.value = stored;
    image.black = 100;
    image.exposure = 120;
    Picture picture = tovra::load_picture(write_dng(dir.filePath("frame.nef.dng"), image));
    QCOMPARE(tovra::native_extension(picture.kind()), QString("fits"));
    picture.cut_data(QRect(3, 2, 11, 9));
    const QString path = dir.filePath("cut.fits");
    tovra::save_picture(picture, path);
    const FitsContent file = read_fits(path);
    QCOMPARE(file.width, 11L);
    QCOMPARE(file.height, 9L);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 11; ++x) QCOMPARE(file.at(x, y), double(stored(x + 3, y + 2) - 100));
    QCOMPARE(file.key("EXPTIME"), 120.0);
    // RGGB from an odd column and an even row: green, red.
    QCOMPARE(file.cards.filter("BAYERPAT").value(0).mid(10, 6), QString("'GRBG'"));
    QCOMPARE(tovra::load_picture(path).data()->mosaic->name(), QString("GRBG"));
  }

  void sensors_without_a_mosaic_give_linear_colour() {
    // A linear DNG of a grey scene: LibRaw's interpolation keeps it grey and linear in the values
    // less the black level (scaled to its own range), within the rounding of its colour conversion.
    DngImage image;
    image.width = 32;
    image.height = 24;
    image.value = stored;
    image.black = 500;
    image.white = 16383;
    image.linear_rgb = true;
    const Picture picture = tovra::load_picture(write_dng(dir.filePath("linear.dng"), image));
    const tovra::PictureData* data = picture.data();
    QVERIFY(data && !data->mosaic);
    QCOMPARE(data->channels, 4);
    const double scale = data->value(9, 6) / (stored(9, 6) - 500.0);  // from the star, the brightest
    QVERIFY(scale >= 1);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        for (int c = 0; c < 3; ++c)
          QVERIFY(std::abs(data->value(x, y, c) - scale * (stored(x, y) - 500.0)) <=
                  1 + 0.01 * data->value(x, y, c));
  }

  void damaged_files_are_refused_naming_them_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    DngImage image;
    image.width = 32;
    image.height = 24;
    image.value = stored;
    QFile file(write_dng(dir.filePath("good.dng"), image));
    if (!file.open(QIODevice::ReadOnly)) QFAIL("no fixture");
    const QByteArray good = file.readAll();
    // The same header announcing 4000 x 3000 pixels (libtiff writes the sizes as short values).
    QByteArray huge = good;
    huge.replace(QByteArray::fromHex("000103000100000020000000"),
                 QByteArray::fromHex("0001030001000000a00f0000"));
    huge.replace(QByteArray::fromHex("010103000100000018000000"),
                 QByteArray::fromHex("0101030001000000b80b0000"));
    QTest::newRow("cut short") << "short.dng" << good.left(300) << "camera raw";
    QTest::newRow("not a raw file") << "text.cr2"
                                    << QByteArray("SIMPLE  = T  no camera's file\n").repeated(40)
                                    << "camera raw";
    QTest::newRow("empty") << "empty.arw" << QByteArray() << "camera raw";
    QTest::newRow("more pixels than bytes") << "huge.dng" << huge << "cannot hold the 4000 x";
  }

  void damaged_files_are_refused_naming_them() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QFile bad(dir.filePath(name));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(bytes);
    bad.close();
    const QString error = load_error(bad.fileName());
    QVERIFY2(error.contains(bad.fileName()), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
  }
};

QTEST_GUILESS_MAIN(RawTest)
#include "test_raw.moc"
