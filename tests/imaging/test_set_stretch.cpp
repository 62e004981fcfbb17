// One stretch for a whole set: the stretch told by its black, midtone and white points in data
// units, its rendering at display size straight from the data, and the histogram the Stretch
// window draws.

#include <QtTest>
#include <cmath>
#include <limits>

#include "blink_field.h"
#include "imaging/display_data.h"
#include "imaging/histogram.h"
#include "imaging/stretch.h"

using namespace blink;

using namespace tovra;

Q_DECLARE_METATYPE(Storage)

namespace {

int grey(const QImage& image, QPoint p) {
  return qGray(image.pixel(p));
}

int median_grey(const QImage& image) {
  std::vector<int> greys;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) greys.push_back(qGray(image.pixel(x, y)));
  std::nth_element(greys.begin(), greys.begin() + greys.size() / 2, greys.end());
  return greys[greys.size() / 2];
}

// The largest difference of any channel between two pictures of one size.
int largest_difference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  return largest;
}

QImage whole(const PictureData& data, const Stretch& stretch) {
  return render_stretched(data, stretch, QRectF(0, 0, data.width, data.height),
                          QSize(data.width, data.height));
}

const QPoint star_at(60, 50);

Field field_with_sky(double sky) {
  Field field;
  field.sky = sky;
  field.stars = {{star_at, 150}, {QPointF(120, 90), 20000}};
  return field;
}

}  // namespace

class SetStretchTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void points_data();
  void points();
  void display_copy_matches_full_rendering_data();
  void display_copy_matches_full_rendering();
  void shared_stretch_data();
  void shared_stretch();
  void reduction_data();
  void reduction();
  void histogram_leaves_out_outliers();
  void histogram_of_flat_picture();
  void histogram_bins_at_the_ends_data();
  void histogram_bins_at_the_ends();
};

void SetStretchTest::points_data() {
  QTest::addColumn<double>("black");
  QTest::addColumn<double>("midtone");
  QTest::addColumn<double>("white");
  QTest::addColumn<bool>("kept");  // the points are a valid stretch and are kept as given
  QTest::newRow("camera frame") << 980.0 << 1060.0 << 65535.0 << true;
  QTest::newRow("negative values") << -0.5 << -0.4 << 2.0 << true;
  QTest::newRow("white below black") << 1000.0 << 1200.0 << 900.0 << false;
  QTest::newRow("midtone below black") << 1000.0 << 500.0 << 2000.0 << false;
  QTest::newRow("midtone above white") << 1000.0 << 3000.0 << 2000.0 << false;
  QTest::newRow("all at one value") << 7.0 << 7.0 << 7.0 << false;
}

void SetStretchTest::points() {
  QFETCH(double, black);
  QFETCH(double, midtone);
  QFETCH(double, white);
  QFETCH(bool, kept);
  const Stretch s = Stretch::from_points(black, midtone, white);
  QVERIFY(s.white_point() > s.black_point());
  QVERIFY(s.midtone_point() > s.black_point() && s.midtone_point() < s.white_point());
  QCOMPARE(s.black_point(), black);
  QCOMPARE(s.shown(s.black_point()), 0.0);
  QCOMPARE(s.shown(s.white_point()), 1.0);
  QVERIFY(std::abs(s.shown(s.midtone_point()) - 0.5) < 1e-4);
  if (kept) {
    QVERIFY(std::abs(s.midtone_point() - midtone) < 1e-9 * std::abs(white - black));
    QCOMPARE(s.white_point(), white);
  }
}

void SetStretchTest::display_copy_matches_full_rendering_data() {
  QTest::addColumn<Storage>("storage");
  QTest::newRow("16-bit PNG") << Storage::u16;
  QTest::newRow("FITS 16-bit") << Storage::fits_i16;
  QTest::newRow("FITS float") << Storage::fits_f32;
  QTest::newRow("16-bit colour PNG") << Storage::u16_colour;
}

// Drawn at its own size through the same stretch told by its points, a picture shows as the
// picture's own full rendering does.
void SetStretchTest::display_copy_matches_full_rendering() {
  QFETCH(Storage, storage);
  const auto data = field_data(field_with_sky(1000), storage);
  const Stretch automatic = auto_stretch(*data);
  const Stretch points = physical_stretch(*data, automatic);
  QVERIFY(largest_difference(whole(*data, points), render_stretched(*data, automatic)) <= 1);
}

void SetStretchTest::shared_stretch_data() {
  QTest::addColumn<Storage>("storage");
  QTest::addColumn<bool>("linked");
  for (const auto& [name, storage] : {std::pair{"16-bit PNG", Storage::u16},
                                      {"FITS 16-bit", Storage::fits_i16},
                                      {"FITS float", Storage::fits_f32}}) {
    QTest::addRow("%s, one stretch", name) << storage << true;
    QTest::addRow("%s, each its own", name) << storage << false;
  }
}

// Two frames of one field, the second with a sky brighter by three noise levels (thin cloud lit
// by the town) and its faint star just as much fainter, so that the star's pixels hold the same
// values in both.  One stretch for both in absolute values shows the star alike and the brighter
// sky; each frame's own stretch hides the sky's change and shows the star unlike.
void SetStretchTest::shared_stretch() {
  QFETCH(Storage, storage);
  QFETCH(bool, linked);
  Field dark_sky = field_with_sky(1000), bright_sky = field_with_sky(1030);
  dark_sky.stars.front().peak = 40;
  bright_sky.stars.front().peak = 10;
  const auto a = field_data(dark_sky, storage);
  const auto b = field_data(bright_sky, storage);
  QCOMPARE(a->value(star_at.x(), star_at.y()), b->value(star_at.x(), star_at.y()));

  const Stretch reference = physical_stretch(*a, auto_stretch(*a));
  const QImage shown_a = whole(*a, reference);
  const QImage shown_b = whole(*b, linked ? reference : physical_stretch(*b, auto_stretch(*b)));
  const int star_a = grey(shown_a, star_at), star_b = grey(shown_b, star_at);
  const int sky_a = median_grey(shown_a), sky_b = median_grey(shown_b);
  const QString seen = QString("star %1 and %2, sky %3 and %4").arg(star_a).arg(star_b).arg(sky_a).arg(sky_b);
  if (linked) {
    QVERIFY2(std::abs(star_a - star_b) <= 1 && sky_b > sky_a + 30, qPrintable(seen));
    // The window shows a picture through the set's stretch told in the picture's stored values.
    QVERIFY(largest_difference(
                render_stretched(*b, stored_stretch(*b, reference)).convertToFormat(QImage::Format_RGB32),
                shown_b) <= 1);
  } else {
    QVERIFY2(std::abs(sky_a - sky_b) <= 3 && star_a > star_b + 10, qPrintable(seen));
  }
}

void SetStretchTest::reduction_data() {
  QTest::addColumn<Storage>("storage");
  QTest::addColumn<QRectF>("area");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<bool>("blank");  // pixel (0, 0) holds no data
  QTest::addColumn<QList<double>>("expected");
  // The data is 4 x 4, pixel (x, y) holding 10 y + x + 100.
  const QRectF all(0, 0, 4, 4);
  const double no = std::nan("");
  QTest::newRow("halved") << Storage::u16 << all << QSize(2, 2) << false
                          << QList<double>{105.5, 107.5, 125.5, 127.5};
  QTest::newRow("halved, FITS") << Storage::fits_i16 << all << QSize(2, 2) << false
                                << QList<double>{105.5, 107.5, 125.5, 127.5};
  QTest::newRow("halved, colour") << Storage::u16_colour << all << QSize(2, 2) << false
                                  << QList<double>{105.5, 107.5, 125.5, 127.5};
  QTest::newRow("to one pixel") << Storage::u16 << all << QSize(1, 1) << false << QList<double>{116.5};
  QTest::newRow("thirds") << Storage::u16 << all << QSize(3, 1) << false
                          << QList<double>{115.0, 116.0, 117.5};
  QTest::newRow("enlarged") << Storage::u16 << QRectF(1, 2, 2, 1) << QSize(4, 2) << false
                            << QList<double>{121, 121, 122, 122, 121, 121, 122, 122};
  QTest::newRow("reaching beyond") << Storage::u16 << QRectF(-2, 0, 4, 4) << QSize(2, 2) << false
                                   << QList<double>{no, 105.5, no, 125.5};
  QTest::newRow("entirely beyond") << Storage::u16 << QRectF(10, 10, 4, 4) << QSize(2, 1) << false
                                   << QList<double>{no, no};
  QTest::newRow("blank left out") << Storage::fits_i16 << all << QSize(2, 2) << true
                                  << QList<double>{(101 + 110 + 111) / 3.0, 107.5, 125.5, 127.5};
  QTest::newRow("NaN left out") << Storage::fits_f32 << all << QSize(2, 2) << true
                                << QList<double>{(101 + 110 + 111) / 3.0, 107.5, 125.5, 127.5};
  QTest::newRow("only a blank") << Storage::fits_f32 << QRectF(0, 0, 1, 1) << QSize(1, 1) << true
                                << QList<double>{no};
}

void SetStretchTest::reduction() {
  QFETCH(Storage, storage);
  QFETCH(QRectF, area);
  QFETCH(QSize, size);
  QFETCH(bool, blank);
  QFETCH(QList<double>, expected);
  std::vector<double> values;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) values.push_back(10 * y + x + 100);
  if (blank && storage == Storage::fits_f32) values[0] = std::nan("");
  auto data = small_data(4, 4, values, storage);
  if (blank && storage == Storage::fits_i16) {
    data->has_blank = true;
    data->blank = 100 - 32768;
  }
  const DisplayData shown = display_data(*data, area, size);
  QCOMPARE(shown.width, size.width());
  QCOMPARE(shown.height, size.height());
  QCOMPARE(shown.channels, storage == Storage::u16_colour ? 3 : 1);
  for (int i = 0; i < expected.size(); ++i) {
    const int x = i % size.width(), y = i / size.width();
    for (int c = 0; c < shown.channels; ++c) {
      const double want = expected[i] * (c + 1), got = shown.at(x, y, c);
      QVERIFY2(
          std::isnan(want) ? std::isnan(got) : std::abs(got - want) < 1e-3,
          qPrintable(QString("pixel %1, %2 channel %3: %4, not %5").arg(x).arg(y).arg(c).arg(got).arg(want)));
    }
  }
}

// A few dead and hot pixels do not stretch the histogram's range: the sky's peak stays wide enough
// to set a black point against.
void SetStretchTest::histogram_leaves_out_outliers() {
  std::vector<double> values;
  Field field;
  field.width = field.height = 500;  // within the sample's 512 x 512: every pixel is counted
  for (int y = 0; y < field.height; ++y)
    for (int x = 0; x < field.width; ++x) values.push_back(field_value(field, x, y));
  for (int i = 0; i < 100; ++i) {
    values[size_t(i) * 2477] = 0;
    values[size_t(i) * 2477 + 17] = 65535;
  }
  const auto data = small_data(field.width, field.height, values, Storage::fits_i16);
  const Histogram histogram = data_histogram(*data, 200);
  // Integer data: bins of whole values at most 200, none left empty inside the sky's spread.
  QVERIFY(histogram.counts.size() <= size_t(200) && histogram.counts.size() > 50);
  QCOMPARE(histogram.bin_width(), 1.0);
  for (double v = 990; v <= 1010; ++v) QVERIFY(histogram.counts[size_t(histogram.bin_of(v))] > 0);
  QVERIFY2(histogram.low > 900 && histogram.low < 980 && histogram.high > 1030 && histogram.high < 1300,
           qPrintable(QString("range %1 to %2").arg(histogram.low).arg(histogram.high)));
  const int peak =
      int(std::max_element(histogram.counts.begin(), histogram.counts.end()) - histogram.counts.begin());
  const double peak_value = histogram.low + (peak + 0.5) * histogram.bin_width();
  QVERIFY2(peak < int(histogram.counts.size()) / 3 && std::abs(peak_value - 1000) < 5,
           qPrintable(QString("peak in bin %1 at %2").arg(peak).arg(peak_value)));
  const qint64 counted = std::accumulate(histogram.counts.begin(), histogram.counts.end(), qint64(0));
  QVERIFY(counted > 500 * 500 * 99 / 100 && counted <= 500 * 500 - 200);
}

void SetStretchTest::histogram_of_flat_picture() {
  const auto data = small_data(50, 40, std::vector<double>(2000, 1234), Storage::u16);
  const Histogram histogram = data_histogram(*data, 64);
  QVERIFY(histogram.high > histogram.low);
  QCOMPARE(histogram.bin_of(1234), 0);
  QCOMPARE(histogram.counts[0], qint64(2000));
}

void SetStretchTest::histogram_bins_at_the_ends_data() {
  QTest::addColumn<double>("low");
  QTest::addColumn<double>("high");
  QTest::addColumn<double>("value");
  QTest::addColumn<int>("bin");
  const double inf = std::numeric_limits<double>::infinity();
  const double most = std::numeric_limits<double>::max();
  QTest::newRow("top of the range: last bin") << 0.0 << 1.0 << 1.0 << 9;
  QTest::newRow("bottom of the range: first bin") << 0.0 << 1.0 << 0.0 << 0;
  QTest::newRow("beyond the range") << 0.0 << 1.0 << 1.5 << -1;
  QTest::newRow("NaN") << 0.0 << 1.0 << std::nan("") << -1;
  QTest::newRow("infinite range") << -inf << inf << 0.0 << -1;
  QTest::newRow("infinite top: all in the first bin") << 0.0 << inf << 5.0 << 0;
  QTest::newRow("range wider than a double") << -most << most << most << 9;
}

// A bin is a number only where the value's place in the range is one: ends that BSCALE and BZERO
// carried to infinity give no bin rather than an integer made from NaN.
void SetStretchTest::histogram_bins_at_the_ends() {
  QFETCH(double, low);
  QFETCH(double, high);
  QFETCH(double, value);
  QFETCH(int, bin);
  const Histogram histogram = histogram_of({value}, low, high, 10);
  QCOMPARE(histogram.bin_of(value), bin);
  QCOMPARE(std::accumulate(histogram.counts.begin(), histogram.counts.end(), qint64(0)), qint64(bin >= 0));
}

QTEST_GUILESS_MAIN(SetStretchTest)
#include "test_set_stretch.moc"
