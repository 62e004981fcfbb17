// Colour mosaics shown and measured debayered: a smooth colour scene behind each Bayer pattern
// comes back colour by colour at full size and reduced, star finding sees no checkerboard, a cut
// at an odd offset keeps each pixel's colour, and the camera's white balance reaches the display.

#include <QtTest>

#include "imaging/brightness.h"
#include "imaging/debayer.h"
#include "imaging/difference.h"
#include "imaging/display_data.h"
#include "imaging/picture.h"

using tovra::ColourMosaic;
using tovra::Picture;
using tovra::PictureData;
using tovra::PictureKind;
using tovra::SampleType;

namespace {

// Red, green and blue as planes in x and y: bilinear interpolation gives them back exactly away
// from the edges.
double scene(int c, int x, int y) {
  static const double base[3] = {1000, 2000, 500}, dx[3] = {3, 2, 1}, dy[3] = {1, 5, 2};
  return base[c] + dx[c] * x + dy[c] * y;
}

std::shared_ptr<PictureData> mosaic_of_scene(const QString& pattern, int width = 12, int height = 10) {
  auto data = std::make_shared<PictureData>();
  data->type = SampleType::u16;
  data->width = width;
  data->height = height;
  data->allocate();
  data->mosaic = ColourMosaic::from_name(pattern);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<quint16*>(data->row(y));
    for (int x = 0; x < width; ++x) row[x] = quint16(scene(data->mosaic->colour_at(x, y), x, y));
  }
  return data;
}

}  // namespace

class DebayerTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void patterns_data() {
    QTest::addColumn<QString>("pattern");
    for (const char* p : {"RGGB", "BGGR", "GRBG", "GBRG"}) QTest::newRow(p) << QString(p);
  }

  void patterns() {
    QFETCH(QString, pattern);
    const auto data = mosaic_of_scene(pattern);
    QCOMPARE(data->mosaic->name(), pattern);
    // Full size: every colour of every inner pixel is the scene's.
    const tovra::DisplayData full = tovra::display_data(*data, QRectF(0, 0, 12, 10), QSize(12, 10));
    QCOMPARE(full.channels, 3);
    for (int y = 1; y < 9; ++y)
      for (int x = 1; x < 11; ++x)
        for (int c = 0; c < 3; ++c) QCOMPARE(full.at(x, y, c), float(scene(c, x, y)));
    // Halved: each colour is the mean of its own sites in the 2 x 2 block, edges included.
    const tovra::DisplayData half = tovra::display_data(*data, QRectF(0, 0, 12, 10), QSize(6, 5));
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c) {
          double sum = 0;
          int count = 0;
          for (int y = 2 * j; y < 2 * j + 2; ++y)
            for (int x = 2 * i; x < 2 * i + 2; ++x)
              if (data->mosaic->colour_at(x, y) == c) sum += scene(c, x, y), ++count;
          QCOMPARE(count, c == 1 ? 2 : 1);
          QCOMPARE(half.at(i, j, c), float(sum / count));
        }
  }

  void star_finding_sees_no_checkerboard() {
    const auto data = mosaic_of_scene("GRBG");
    const Picture picture(PictureKind::fits, data);
    std::vector<float> row(12);
    for (int y = 1; y < 9; ++y) {
      tovra::read_brightness(picture, y, 0, 12, row.data());
      for (int x = 1; x < 11; ++x)
        QCOMPARE(row[size_t(x)], float((scene(0, x, y) + 2 * scene(1, x, y) + scene(2, x, y)) / 4));
    }
  }

  void odd_cuts_keep_each_pixels_colour_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("even") << 2 << 2 << "RGGB";
    QTest::newRow("odd column") << 1 << 0 << "GRBG";
    QTest::newRow("odd row") << 0 << 3 << "GBRG";
    QTest::newRow("odd both") << 3 << 1 << "BGGR";
    QTest::newRow("outside the picture") << -1 << -1 << "BGGR";
  }

  void odd_cuts_keep_each_pixels_colour() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(QString, pattern);
    Picture picture(PictureKind::fits, mosaic_of_scene("RGGB"));
    picture.cut_data(QRect(left, top, 8, 6));
    QCOMPARE(picture.data()->mosaic->name(), pattern);
    // Pixels whose neighbours all lie within the original picture (outside it the cut holds no data).
    for (int y = std::max(1, 1 - top); y < 5; ++y)
      for (int x = std::max(1, 1 - left); x < 7; ++x)
        for (int c = 0; c < 3; ++c)
          QCOMPARE(tovra::debayered_value(*picture.data(), x, y, c), scene(c, x + left, y + top));
  }

  void white_balance_reaches_the_display() {
    auto data = mosaic_of_scene("RGGB");
    data->mosaic->gains = {2.0f, 1.0f, 1.5f};
    const tovra::DisplayData full = tovra::display_data(*data, QRectF(0, 0, 12, 10), QSize(12, 10));
    QCOMPARE(full.at(5, 5, 0), float(2 * scene(0, 5, 5)));
    QCOMPARE(full.at(5, 5, 1), float(scene(1, 5, 5)));
    QCOMPARE(full.at(5, 5, 2), float(1.5 * scene(2, 5, 5)));
    // The full-size rendering is in colour: red, strongest after its gain, shows brightest.
    const QRgb shown = Picture(PictureKind::fits, data).raster().pixel(5, 5);
    QVERIFY(qRed(shown) > qGreen(shown));
    QVERIFY(qGreen(shown) > qBlue(shown));
  }

  void difference_of_mosaics_has_no_checkerboard() {
    // Flat colours, red, green and blue far apart; the second frame is brighter by half.
    const auto flat = [](double scale) {
      auto data = mosaic_of_scene("RGGB", 16, 16);
      for (int y = 0; y < 16; ++y) {
        auto* row = reinterpret_cast<quint16*>(data->row(y));
        for (int x = 0; x < 16; ++x)
          row[x] = quint16(scale * (1000 + 2000 * (data->mosaic->colour_at(x, y) == 1)));
      }
      return data;
    };
    const Picture difference =
        tovra::difference_picture(Picture(PictureKind::fits, flat(1.5)), Picture(PictureKind::fits, flat(1)));
    const tovra::PictureData& d = *difference.data();
    for (int y = 1; y < 15; ++y)
      for (int x = 1; x < 15; ++x) QCOMPARE(d.value(x, y), d.value(1, 1));
  }

  void full_size_rendering_is_seamless() {
    // Taller than one band of the full-size rendering: the same as rendering the whole at once.
    const auto data = mosaic_of_scene("GBRG", 12, 600);
    const Picture picture(PictureKind::fits, data);
    const QImage whole = tovra::render_stretched(*data, tovra::physical_stretch(*data, picture.stretch()),
                                                 QRectF(0, 0, 12, 600), QSize(12, 600));
    QCOMPARE(picture.raster(), whole);
  }

  void pattern_names() {
    QVERIFY(!ColourMosaic::from_name("RGBG"));
    QVERIFY(!ColourMosaic::from_name("RRGB"));
    QVERIFY(!ColourMosaic::from_name("CYMK"));
    QCOMPARE(ColourMosaic::from_name(" bggr ")->name(), QString("BGGR"));
  }
};

QTEST_GUILESS_MAIN(DebayerTest)
#include "test_debayer.moc"
