// One-shot-colour FITS images: the mosaic named by BAYERPAT, moved by XBAYROFF and YBAYROFF and
// placed by ROWORDER, is shown debayered pixel by pixel as the scene it was made from; the data
// stays the mosaic, and an exported cut names the pattern that its own first pixels have.

#include <QTemporaryDir>
#include <QtTest>

#include "codecs/picture_codec.h"
#include "codecs/picture_writer.h"
#include "fits_fixtures.h"
#include "imaging/debayer.h"
#include "imaging/picture.h"

using tovra::ColourMosaic;
using tovra::Picture;

namespace {

constexpr int width = 10, height = 8;  // an even height: the two row orders differ

double scene(int c, int x, int y) {
  static const double base[3] = {900, 1800, 400}, dx[3] = {4, 2, 1}, dy[3] = {1, 6, 3};
  return base[c] + dx[c] * x + dy[c] * y;
}

// Every colour of every pixel with all its neighbours in the picture is the scene's, shifted by
// (dx, dy).
void check_scene(const Picture& picture, int dx = 0, int dy = 0) {
  const tovra::PictureData* data = picture.data();
  QVERIFY(data && data->mosaic);
  for (int y = 1; y < data->height - 1; ++y)
    for (int x = 1; x < data->width - 1; ++x)
      for (int c = 0; c < 3; ++c) QCOMPARE(tovra::debayered_value(*data, x, y, c), scene(c, x + dx, y + dy));
}

}  // namespace

class BayerFitsTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir;

 private Q_SLOTS:
  void shown_debayered_and_cut_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("row_order");  // empty: no ROWORDER card
    QTest::addColumn<int>("x_offset");
    QTest::addColumn<int>("y_offset");
    for (const char* p : {"RGGB", "BGGR", "GRBG", "GBRG"})
      for (const char* order : {"TOP-DOWN", "BOTTOM-UP"})
        QTest::addRow("%s %s", p, order) << QString(p) << QString(order) << 0 << 0;
    QTest::newRow("no ROWORDER") << "GRBG"
                                 << "" << 0 << 0;
    QTest::newRow("offsets, top-down") << "RGGB"
                                       << "TOP-DOWN" << 1 << 1;
    QTest::newRow("offsets, bottom-up") << "BGGR"
                                        << "BOTTOM-UP" << 0 << 1;
  }

  void shown_debayered_and_cut() {
    QFETCH(QString, pattern);
    QFETCH(QString, row_order);
    QFETCH(int, x_offset);
    QFETCH(int, y_offset);
    // The pattern starts at the upright image's top-left: FITS row 1 for a top-down file, the last
    // row for a bottom-up one.  Pixels are counted here as shown, rows from the top (the last FITS row).
    const ColourMosaic named = *ColourMosaic::from_name(pattern);
    const auto colour = [&](int x, int y) {
      const int r = row_order == "TOP-DOWN" ? height - 1 - y : y;
      return named.colour_at(x + x_offset, r + y_offset);
    };
    FitsImage image;
    image.bitpix = 16;
    image.bzero = 32768;
    image.width = width;
    image.height = height;
    image.value = [&](int x, int y) { return scene(colour(x, y), x, y); };
    image.keys << QString("BAYERPAT = '%1' / pattern").arg(pattern)
               << "XBAYROFF = " + QString::number(x_offset) << "YBAYROFF = " + QString::number(y_offset);
    if (!row_order.isEmpty()) image.keys << QString("ROWORDER = '%1'").arg(row_order);
    Picture picture = tovra::load_picture(write_fits(dir.filePath("bayer.fits"), image));
    // The data is the mosaic as stored.
    QCOMPARE(picture.data()->channels, 1);
    QCOMPARE(picture.data()->value(3, 4), scene(colour(3, 4), 3, 4));
    check_scene(picture);

    // A cut at an odd column and an even row is written with the pattern of its own first pixels,
    // in the file's row order, and without offsets.
    picture.cut_data(QRect(1, 2, 7, 5));
    const QString cut = dir.filePath("cut.fits");
    tovra::save_picture(picture, cut);
    const FitsContent written = read_fits(cut);
    QCOMPARE(written.cards.filter(QRegularExpression("^[XY]BAYROFF")).size(), 0);
    QCOMPARE(written.cards.filter(QRegularExpression("^ROWORDER")).size(), row_order.isEmpty() ? 0 : 1);
    check_scene(tovra::load_picture(cut), 1, 2);
  }

  void pattern_of_a_written_cut() {
    // RGGB top-left in a bottom-up file; the cut from column 1, row 0 of the shown picture starts
    // with green then red.
    FitsImage image;
    image.width = width;
    image.height = height;
    image.value = [](int x, int y) { return x + y; };
    image.keys << "BAYERPAT = 'RGGB'";
    Picture picture = tovra::load_picture(write_fits(dir.filePath("plain.fits"), image));
    picture.cut_data(QRect(1, 0, 4, 4));
    tovra::save_picture(picture, dir.filePath("plain-cut.fits"));
    QCOMPARE(read_fits(dir.filePath("plain-cut.fits")).cards.filter("BAYERPAT").value(0).mid(10, 6),
             QString("'GRBG'"));
  }

  void unknown_patterns_leave_grey_data() {
    FitsImage image;
    image.width = width;
    image.height = height;
    image.value = [](int x, int y) { return x + y; };
    image.keys << "BAYERPAT = 'CYGM'";
    const Picture picture = tovra::load_picture(write_fits(dir.filePath("cygm.fits"), image));
    QVERIFY(!picture.data()->mosaic);
  }
};

QTEST_GUILESS_MAIN(BayerFitsTest)
#include "test_bayer_fits.moc"
