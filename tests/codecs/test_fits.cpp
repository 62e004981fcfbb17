// FITS pictures: every BITPIX with its scaling, orientation, undefined pixels, more than two axes,
// broken files, and the export of a cut that keeps the header and the values.

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

#include "codecs/deep_images.h"
#include "codecs/picture_codec.h"
#include "codecs/picture_writer.h"
#include "fits_fixtures.h"
#include "imaging/picture.h"

using tovra::load_picture;
using tovra::Picture;
using tovra::PictureError;
using tovra::PictureKind;

namespace {

int grey(const Picture& picture, int x, int y) {
  return qGray(picture.raster().pixel(x, y));
}

// A sky with a little structure, so that the stretch has a spread to work from.
double sky(int x, int y) {
  return (x * 7 + y * 13) % 11;
}

QString load_error(const QString& path) {
  try {
    load_picture(path);
  } catch (const PictureError& e) {
    return e.what();
  }
  return {};
}

}  // namespace

class FitsTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir;

 private Q_SLOTS:
  void bitpix_scaling_and_orientation_data();
  void bitpix_scaling_and_orientation();
  void undefined_pixels_show_black();
  void three_axes_take_the_first_plane();
  void image_in_an_extension();
  void broken_files_are_refused_data();
  void broken_files_are_refused();
  void cut_exports_as_fits_with_its_header_data();
  void cut_exports_as_fits_with_its_header();
  void file_cut_short_while_loaded_reads_as_zeros();
  void uncut_exports_its_own_bytes();
};

void FitsTest::bitpix_scaling_and_orientation_data() {
  QTest::addColumn<int>("bitpix");
  QTest::addColumn<double>("bzero");
  QTest::addColumn<double>("bscale");
  QTest::addColumn<double>("base");  // the sky's least value
  QTest::addColumn<double>("step");  // the sky's step
  QTest::addColumn<double>("mark");  // the marked pixel at the bottom left
  QTest::newRow("8-bit") << 8 << 0.0 << 1.0 << 10.0 << 1.0 << 250.0;
  QTest::newRow("8-bit signed") << 8 << -128.0 << 1.0 << -100.0 << 1.0 << 127.0;
  QTest::newRow("16-bit") << 16 << 0.0 << 1.0 << -2000.0 << 3.0 << 32000.0;
  QTest::newRow("16-bit unsigned") << 16 << 32768.0 << 1.0 << 1000.0 << 5.0 << 65000.0;
  QTest::newRow("16-bit scaled") << 16 << 100.0 << 0.5 << 150.0 << 0.5 << 9000.0;
  QTest::newRow("16-bit negative scale") << 16 << 0.0 << -2.0 << 100.0 << 2.0 << 60000.0;
  QTest::newRow("32-bit") << 32 << 0.0 << 1.0 << 100000.0 << 7.0 << 2000000000.0;
  QTest::newRow("32-bit unsigned") << 32 << 2147483648.0 << 1.0 << 3000000000.0 << 1.0 << 4294967295.0;
  QTest::newRow("32-bit float") << -32 << 0.0 << 1.0 << 0.25 << 0.001 << 1e5;
  QTest::newRow("64-bit float") << -64 << 0.0 << 1.0 << -1e-3 << 1e-6 << 1e12;
}

void FitsTest::bitpix_scaling_and_orientation() {
  QFETCH(int, bitpix);
  QFETCH(double, bzero);
  QFETCH(double, bscale);
  QFETCH(double, base);
  QFETCH(double, step);
  QFETCH(double, mark);
  const int w = 40, h = 30;
  FitsImage image{bitpix, bzero, bscale, w, h};
  image.value = [&](int x, int y) { return x == 0 && y == h - 1 ? mark : base + step * sky(x, y); };
  const Picture picture = load_picture(write_fits(dir.filePath("image.fits"), image));

  QCOMPARE(picture.kind(), PictureKind::fits);
  QCOMPARE(QSize(picture.width(), picture.height()), QSize(w, h));
  QVERIFY(picture.data());
  // The data holds the physical values, rows from the top.
  QCOMPARE(picture.data()->value(0, h - 1), bitpix == -32 ? double(float(mark)) : mark);
  // Single precision data hold the nearest float to what was written.
  const auto stored = [&](double v) { return bitpix == -32 ? double(float(v)) : v; };
  QCOMPARE(picture.data()->value(w - 1, 0), stored(base + step * sky(w - 1, 0)));
  QCOMPARE(picture.data()->value(5, 3), stored(base + step * sky(5, 3)));
  // FITS row 1 is the bottom row: the mark shows white at the bottom left, the sky dark.
  QCOMPARE(grey(picture, 0, h - 1), 255);
  QVERIFY2(grey(picture, 0, 0) < 160, qPrintable(QString::number(grey(picture, 0, 0))));
  QVERIFY(grey(picture, w - 1, 0) < 160);
}

void FitsTest::undefined_pixels_show_black() {
  FitsImage image{-32, 0, 1, 64, 64};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  image.value = [&](int x, int y) {
    return (x < 10 && y < 10) || (x == 63 && y == 63) ? nan : 100 + sky(x, y);
  };
  const Picture picture = load_picture(write_fits(dir.filePath("nan.fits"), image));
  QVERIFY(std::isnan(picture.data()->value(3, 3)));
  QCOMPARE(grey(picture, 3, 3), 0);
  QCOMPARE(grey(picture, 63, 63), 0);
  // The undefined pixels take no part in the stretch: the sky is still shown grey.
  int lit = 0;
  for (int x = 10; x < 64; ++x) lit += grey(picture, x, 30) > 20;
  QVERIFY2(lit > 30, qPrintable(QString::number(lit)));

  image.value = [&](int, int) { return nan; };
  const Picture empty = load_picture(write_fits(dir.filePath("all_nan.fits"), image));
  QCOMPARE(grey(empty, 20, 20), 0);
}

void FitsTest::three_axes_take_the_first_plane() {
  FitsImage image{16, 0, 1, 20, 10, 3};
  // Plane 1 is marked at the bottom left, the other planes at the top right.
  image.plane_value = [](int plane, int x, int y) {
    const bool bottom_left = x == 0 && y == 9, top_right = x == 19 && y == 0;
    return (plane == 0 ? bottom_left : top_right) ? 30000 : 100 * (plane + 1) + sky(x, y);
  };
  const Picture picture = load_picture(write_fits(dir.filePath("cube.fits"), image));
  QCOMPARE(QSize(picture.width(), picture.height()), QSize(20, 10));
  QCOMPARE(picture.data()->value(0, 9), 30000.0);
  QCOMPARE(picture.data()->value(19, 0), 100 + sky(19, 0));
  QCOMPARE(grey(picture, 0, 9), 255);
  QVERIFY(grey(picture, 19, 0) < 200);
}

void FitsTest::image_in_an_extension() {
  FitsImage image{16, 32768, 1, 12, 8};
  image.in_extension = true;
  image.value = [](int x, int y) { return 40000 + sky(x, y); };
  const Picture picture = load_picture(write_fits(dir.filePath("ext.fits"), image));
  QCOMPARE(QSize(picture.width(), picture.height()), QSize(12, 8));
  QCOMPARE(picture.data()->value(4, 4), 40000 + sky(4, 4));
}

void FitsTest::broken_files_are_refused_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("reason");
  const QString path = dir.filePath("big.fits");
  FitsImage image{16, 0, 1, 300, 200};
  image.value = [](int x, int y) { return sky(x, y); };
  write_fits(path, image);
  QFile big(path);
  big.open(QIODevice::ReadOnly);
  const QByteArray whole = big.readAll();
  big.close();
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  };
  write("truncated.fits", whole.left(whole.size() / 2));
  write("header_only.fits", whole.left(2880));
  write("short_block.fits", whole.left(2880 + 300 * 200 * 2 - 1));
  write("text.fits", QByteArray("SIMPLE? no, just some text\n").repeated(10));
  write_fits_without_image(dir.filePath("no_image.fits"));
  image.height = 0;
  write_fits(dir.filePath("zero_axis.fits"), image);
  QTest::newRow("truncated data") << "truncated.fits"
                                  << "cut short";
  QTest::newRow("header only") << "header_only.fits"
                               << "cut short";
  QTest::newRow("short last block") << "short_block.fits"
                                    << "cut short";
  QTest::newRow("not FITS") << "text.fits"
                            << "FITS";
  QTest::newRow("no image") << "no_image.fits"
                            << "no image";
  QTest::newRow("zero-size axis") << "zero_axis.fits"
                                  << "no image";
}

void FitsTest::broken_files_are_refused() {
  QFETCH(QString, name);
  QFETCH(QString, reason);
  const QString message = load_error(dir.filePath(name));
  QVERIFY2(message.contains(name) && message.contains(reason), qPrintable(message));
}

void FitsTest::cut_exports_as_fits_with_its_header_data() {
  QTest::addColumn<QRect>("area");
  QTest::addColumn<bool>("shared");
  QTest::newRow("small cut, copied") << QRect(10, 5, 60, 30) << false;
  QTest::newRow("cut keeping most, sharing the file's bytes") << QRect(10, 5, 80, 60) << true;
  QTest::newRow("cut reaching outside, copied") << QRect(-5, 10, 100, 70) << false;
}

void FitsTest::cut_exports_as_fits_with_its_header() {
  QFETCH(QRect, area);
  QFETCH(bool, shared);
  const int w = 100, h = 80;
  FitsImage image{16, 32768, 1, w, h};
  image.value = [](int x, int y) { return 1000 + 10 * x + y; };
  image.keys = {"OBJECT = 'M 31' / the field", "EXPTIME = 120.0", "CRPIX1 = 50.5", "CRPIX2 = 40.0",
                "COMMENT a note kept on export"};
  Picture picture = load_picture(write_fits(dir.filePath("field.fits"), image));
  const qint64 held = picture.held_bytes();
  QVERIFY2(held <= QFileInfo(dir.filePath("field.fits")).size(), "the data is used in the file's own bytes");
  picture.cut_data(area);
  QCOMPARE(picture.kind(), PictureKind::fits);
  QCOMPARE(QSize(picture.width(), picture.height()), area.size());
  QVERIFY(picture.original().isEmpty());
  QCOMPARE(picture.held_bytes(), shared ? held : qint64(area.width()) * area.height() * 2);

  // Whatever the name says, the cut is written as FITS.
  tovra::save_picture(picture, dir.filePath("cut-1.bmp"));
  const FitsContent file = read_fits(dir.filePath("cut-1.bmp"));
  QCOMPARE(file.bitpix, 16);
  QCOMPARE(file.width, long(area.width()));
  QCOMPARE(file.height, long(area.height()));
  QCOMPARE(file.key("BZERO"), 32768.0);
  QCOMPARE(file.key("EXPTIME"), 120.0);
  QVERIFY2(file.cards.filter(QRegularExpression("^OBJECT  = 'M 31 *'")).size() == 1,
           qPrintable(file.cards.join('\n')));
  QVERIFY(file.cards.filter("a note kept on export").size() == 1);
  // The reference pixel moves with the cut, counted in FITS rows from the bottom.
  const int bottom = h - area.top() - area.height();
  QCOMPARE(file.key("CRPIX1"), 50.5 - area.left());
  QCOMPARE(file.key("CRPIX2"), 40.0 - bottom);
  const QString history = QString("^HISTORY .*Tovra.*columns %1-%2, rows %3-%4")
                              .arg(area.left() + 1)
                              .arg(area.left() + area.width())
                              .arg(bottom + 1)
                              .arg(bottom + area.height());
  QCOMPARE(file.cards.filter(QRegularExpression(history)).size(), 1);
  const double no_data = 1000;  // pixels outside show the picture's least value
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x) {
      const QPoint source(x + area.left(), y + area.top());
      const bool inside = QRect(0, 0, w, h).contains(source);
      QCOMPARE(file.at(x, y), inside ? double(1000 + 10 * source.x() + source.y()) : no_data);
    }
}

void FitsTest::file_cut_short_while_loaded_reads_as_zeros() {
  // Another program truncates the file while its picture is open: the data it lost reads as
  // stored zeros instead of ending the program.
  FitsImage image{16, 32768, 1, 200, 150};
  image.value = [](int x, int y) { return sky(x, y) + 1000; };
  const QString path = write_fits(dir.filePath("truncated.fits"), image);
  const Picture picture = load_picture(path);
  QVERIFY(QFile::resize(path, 2880));
  QCOMPARE(picture.data()->value(199, 0), 32768.0);
  QCOMPARE(picture.raster().size(), QSize(200, 150));
}

void FitsTest::uncut_exports_its_own_bytes() {
  FitsImage image{-32, 0, 1, 16, 16};
  image.value = [](int x, int y) { return sky(x, y); };
  const QString path = write_fits(dir.filePath("own.fits"), image);
  const Picture picture = load_picture(path);
  tovra::save_picture(picture, dir.filePath("export-1.fits"));
  QFile f(path), exported(dir.filePath("export-1.fits"));
  QVERIFY(f.open(QIODevice::ReadOnly) && exported.open(QIODevice::ReadOnly));
  QCOMPARE(exported.readAll(), f.readAll());
}

QTEST_GUILESS_MAIN(FitsTest)
#include "test_fits.moc"
