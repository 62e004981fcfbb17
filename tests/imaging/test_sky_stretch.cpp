// The zscale fit against values worked by hand, one stretch held relative to each frame's sky on
// frames of different skies, the curves, the luminance stretch of colour, and the stretch of
// 8-bit pictures.

#include <QtTest>
#include <cmath>

#include "blink_field.h"
#include "imaging/display_data.h"
#include "imaging/picture.h"
#include "imaging/stretch.h"
#include "imaging/stretch/sky_stretch.h"
#include "imaging/stretch/zscale.h"

using namespace blink;
using namespace tovra;

Q_DECLARE_METATYPE(StretchCurve)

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

DisplayData whole_copy(const PictureData& data) {
  return display_data(data, QRectF(0, 0, data.width, data.height), QSize(data.width, data.height));
}

// The rendering of `data` at its own size through `stretch` in physical values.
QImage shown(const PictureData& data, const Stretch& stretch) {
  return render_stretched(whole_copy(data), stretch);
}

const QPoint faint_at(60, 50);

// A frame of sky `sky` and noise `noise` with a faint star and a bright one.
std::shared_ptr<PictureData> frame(double sky, double noise, double faint_peak = 40) {
  Field field;
  field.sky = sky;
  field.noise = noise;
  field.stars = {{faint_at, faint_peak}, {QPointF(120, 90), 20000}};
  return field_data(field, Storage::fits_i16);
}

std::vector<double> line_of(int count, double first, double step) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(first + step * i);
  return values;
}

}  // namespace

class SkyStretchTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void zscale_data();
  void zscale();
  void automatic_stretch_is_the_zscale_fit();
  void relative_stretch_on_rising_sky_data();
  void relative_stretch_on_rising_sky();
  void curves_data();
  void curves();
  void luminance_keeps_colour();
  void eight_bit_pictures_data();
  void eight_bit_pictures();
};

void SkyStretchTest::zscale_data() {
  QTest::addColumn<std::vector<double>>("values");
  QTest::addColumn<double>("contrast");
  QTest::addColumn<double>("z1");
  QTest::addColumn<double>("z2");
  // 101 values 1000, 1002, ... 1200: the line's slope is 2 a rank, the median 1100 at rank 50, so
  // with contrast 4 the range is 1100 - 49 x 0.5 to 1100 + 51 x 0.5.
  QTest::newRow("straight line") << line_of(101, 1000, 2) << 4.0 << 1075.5 << 1125.5;
  // Contrast 0.25 reaches past both ends: the range stops at the least and greatest value.
  QTest::newRow("within the values") << line_of(101, 1000, 2) << 0.25 << 1000.0 << 1200.0;
  // Five hot pixels: the first fit is pulled up, rejects them, and the second fits the line
  // again; the median of all 106 values is (1104 + 1106) / 2 at ranks 52 and 53.
  std::vector<double> hot = line_of(101, 1000, 2);
  for (int i = 0; i < 5; ++i) hot.push_back(65535);
  QTest::newRow("hot pixels rejected") << hot << 4.0 << 1105 - 51 * 0.5 << 1105 + 54 * 0.5;
  // The sample is spread evenly through the values: every tenth of 1,010 values of a line with
  // a value 0 between its samples still fits that line.
  std::vector<double> spread;
  for (int i = 0; i < 1010; ++i) spread.push_back(i % 10 == 0 ? 1000 + 2 * (i / 10) : 0);
  QTest::newRow("even sample") << spread << 4.0 << 1075.5 << 1125.5;
  QTest::newRow("too few to fit") << std::vector<double>{5, 1, 3, 2} << 0.25 << 1.0 << 5.0;
  QTest::newRow("flat") << std::vector<double>(50, 7.0) << 0.25 << 7.0 << 7.0;
  QTest::newRow("nothing") << std::vector<double>{} << 0.25 << 0.0 << 0.0;
}

void SkyStretchTest::zscale() {
  QFETCH(std::vector<double>, values);
  QFETCH(double, contrast);
  QFETCH(double, z1);
  QFETCH(double, z2);
  const ZscaleRange range = tovra::zscale(values, contrast, values.size() > 1000 ? 101 : 1000);
  QVERIFY2(std::abs(range.z1 - z1) < 1e-6 && std::abs(range.z2 - z2) < 1e-6,
           qPrintable(QString("%1 to %2").arg(range.z1, 0, 'f', 4).arg(range.z2, 0, 'f', 4)));
}

// A picture's own stretch shows its sky in the middle greys and a star four noise levels above it
// far above the sky: a zscale range spans about ten noise levels around the sky, its black point
// held at the least value sampled (about three noise levels below the sky).
void SkyStretchTest::automatic_stretch_is_the_zscale_fit() {
  const auto data = frame(1000, 10);
  const Picture picture(PictureKind::fits, data);
  const Stretch automatic = physical_stretch(*data, picture.stretch());
  QVERIFY2(automatic.black_point() > 940 && automatic.black_point() < 980 && automatic.white_point() > 1020 &&
               automatic.white_point() < 1060,
           qPrintable(QString("%1 to %2").arg(automatic.black_point()).arg(automatic.white_point())));
  const StretchSky sky = physical_sky(*data, picture.stretch_measures().sky);
  QVERIFY(std::abs(sky.median - 1000) < 2 && std::abs(sky.sigma - 10) < 1.5);
  const QImage image = picture.raster();
  const int sky_grey = median_grey(image);
  QVERIFY2(sky_grey >= 60 && sky_grey <= 150, qPrintable(QString::number(sky_grey)));
  QVERIFY2(grey(image, faint_at) >= sky_grey + 60, qPrintable(QString::number(grey(image, faint_at))));
}

void SkyStretchTest::relative_stretch_on_rising_sky_data() {
  QTest::addColumn<bool>("relative");
  QTest::newRow("relative to each sky") << true;
  QTest::newRow("absolute values") << false;
}

// Three frames of one field as the moon rises: the sky climbs from 1,000 to 2,600, the noise
// with it.  Held relative to each frame's sky, the reference's stretch shows every sky at the
// reference's grey and the faint star above it by as many greys as its noise levels allow; held
// in absolute values the later skies go white.
void SkyStretchTest::relative_stretch_on_rising_sky() {
  QFETCH(bool, relative);
  const double skies[] = {1000, 1800, 2600};
  std::vector<std::shared_ptr<PictureData>> frames;
  for (double sky : skies)
    frames.push_back(frame(sky, 10 * std::sqrt(sky / 1000), 40 * std::sqrt(sky / 1000)));
  std::vector<Picture> pictures;
  for (const auto& data : frames) pictures.emplace_back(PictureKind::fits, data);
  const auto sky_of = [&](size_t i) { return physical_sky(*frames[i], pictures[i].stretch_measures().sky); };
  const Stretch reference = physical_stretch(*frames[0], pictures[0].stretch());
  const SkyStretch held = relative_to_sky(reference, sky_of(0));
  QVERIFY(held.black_sigmas < -2 && held.white_sigmas > 2);

  int reference_sky = 0, reference_star = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Stretch stretch = relative ? on_sky(held, sky_of(i)) : reference;
    const QImage image = shown(*frames[i], stretch);
    const int sky = median_grey(image), star = grey(image, faint_at) - sky;
    if (i == 0) reference_sky = sky, reference_star = star;
    const QString seen = QString("frame %1: sky %2, star %3 above it").arg(i).arg(sky).arg(star);
    if (relative) {
      QVERIFY2(std::abs(sky - reference_sky) <= 3 && std::abs(star - reference_star) <= 12 && star >= 60,
               qPrintable(seen));
    } else if (i > 0) {
      QVERIFY2(sky == 255, qPrintable(seen));
    }
  }
}

void SkyStretchTest::curves_data() {
  QTest::addColumn<StretchCurve>("curve");
  QTest::newRow("linear") << StretchCurve::linear;
  QTest::newRow("asinh") << StretchCurve::asinh;
  QTest::newRow("log") << StretchCurve::log;
}

// Through every curve the black point shows black, the white point white and the midtone point
// mid grey; asinh and log lift the faint end above the straight line; the display copy's greys
// are the stretch's own at every step.
void SkyStretchTest::curves() {
  QFETCH(StretchCurve, curve);
  for (const double t : {0.001, 0.2, 0.5, 0.9})
    QVERIFY(std::abs(curve_inverse(curve, curve_value(curve, t)) - t) < 1e-9);
  const Stretch plain = Stretch::from_points(100, 300, 1100, curve);
  QCOMPARE(plain.shown(100), 0.0);
  QCOMPARE(plain.shown(1100), 1.0);
  QVERIFY(std::abs(plain.shown(plain.midtone_point()) - 0.5) < 1e-9);
  QVERIFY(std::abs(plain.midtone_point() - 300) < 1e-6);
  Stretch as_curve = plain;
  as_curve.midtone = 0.5;  // the curve as it is
  const double faint = as_curve.shown(150);
  if (curve == StretchCurve::linear)
    QVERIFY(std::abs(faint - 0.05) < 1e-9);
  else
    QVERIFY2(faint > 3 * 0.05, qPrintable(QString::number(faint)));

  std::vector<double> values;
  for (int i = 0; i < 256; ++i) values.push_back(90 + 4 * i);
  const auto data = small_data(16, 16, values, Storage::fits_f32);
  for (const Stretch& s : {plain, as_curve}) {
    const QImage image = shown(*data, s);
    for (int i = 0; i < 256; ++i) {
      const int expected = int(std::lround(255 * s.shown(values[size_t(i)])));
      QVERIFY2(std::abs(grey(image, QPoint(i % 16, i / 16)) - expected) <= 1,
               qPrintable(QString("%1: %2, expected %3")
                              .arg(values[size_t(i)])
                              .arg(grey(image, QPoint(i % 16, i / 16)))
                              .arg(expected)));
    }
  }
}

// A colour field whose green is twice its red and blue three times it, red at the black point:
// stretched on its luminance through asinh, each pixel keeps those proportions (its colour) while
// the mean takes the stretched grey; stretched channel by channel, the curve bends the colour.
// The same in the display copy and the full-size rendering.
void SkyStretchTest::luminance_keeps_colour() {
  Field field;
  field.sky = 1000;
  field.noise = 0;
  const auto data = field_data(field, Storage::u16_colour);
  Stretch stretch = Stretch::from_points(1000, 5000, 9000, StretchCurve::asinh);
  stretch.midtone = 0.5;
  // Normalised red 0, green 0.125, blue 0.25, their mean 0.125, which asinh shows at
  // asinh(1.25) / asinh(10) x 255 = 89.1; blue alone at asinh(2.5) / asinh(10) x 255 = 140.1.
  for (const ColourStretch colour : {ColourStretch::luminance, ColourStretch::per_channel}) {
    stretch.colour = colour;
    const QImage copy = shown(*data, stretch);
    const QImage full = render_stretched(*data, stretch).convertToFormat(QImage::Format_RGB32);
    for (const QImage& image : {copy, full}) {
      const QRgb sky = image.pixel(10, 10);
      const int blue = colour == ColourStretch::luminance ? 178 : 140;
      QVERIFY2(qRed(sky) == 0 && std::abs(qGreen(sky) - 89) <= 1 && std::abs(qBlue(sky) - blue) <= 1,
               qPrintable(QString("%1 %2 %3").arg(qRed(sky)).arg(qGreen(sky)).arg(qBlue(sky))));
    }
  }
}

void SkyStretchTest::eight_bit_pictures_data() {
  QTest::addColumn<QImage::Format>("format");
  QTest::addColumn<PictureKind>("kind");
  QTest::newRow("grey JPEG") << QImage::Format_Grayscale8 << PictureKind::jpeg;
  QTest::newRow("colour JPEG") << QImage::Format_RGB888 << PictureKind::jpeg;
  QTest::newRow("PNG with transparency") << QImage::Format_ARGB32 << PictureKind::png;
}

// A washed-out 8-bit frame (a DSLR's sky at 190 with a star 6 levels above it) shows as it is
// until a stretch is given; through its automatic stretch its sky turns mid grey and the star
// stands out, in the full rendering and the display copy alike, under a key of its own.
void SkyStretchTest::eight_bit_pictures() {
  QFETCH(QImage::Format, format);
  QFETCH(PictureKind, kind);
  QImage raster(120, 90, QImage::Format_RGB32);
  quint32 seed = 5;
  for (int y = 0; y < raster.height(); ++y)
    for (int x = 0; x < raster.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int v = 190 + int(seed >> 30) - 1 + (std::abs(x - 60) <= 1 && std::abs(y - 40) <= 1 ? 6 : 0);
      raster.setPixel(x, y, qRgb(v, v, v));
    }
  raster = raster.convertToFormat(format);
  const Picture picture(kind, raster);
  QVERIFY(picture.stretch_data() && !picture.data());
  QCOMPARE(picture.raster().convertToFormat(QImage::Format_RGB32),
           raster.convertToFormat(QImage::Format_RGB32));
  QVERIFY(std::abs(grey(picture.scaled(QSize(60, 45)), QPoint(5, 5)) - 190) <= 2);

  const Picture stretched = picture.shown_through(picture.stretch_measures().automatic, 1);
  QVERIFY(stretched.key() != picture.key());
  for (const QImage& image : {stretched.raster(), stretched.scaled(QSize(120, 90))}) {
    const int sky = median_grey(image);
    QVERIFY2(sky >= 60 && sky <= 190 && grey(image, QPoint(60, 40)) >= sky + 60,
             qPrintable(QString("sky %1, star %2").arg(sky).arg(grey(image, QPoint(60, 40)))));
  }
  // Icons and metafiles have no samples to stretch.
  QVERIFY(!Picture(PictureKind::icon, raster).stretch_data());
}

QTEST_GUILESS_MAIN(SkyStretchTest)
#include "test_sky_stretch.moc"
