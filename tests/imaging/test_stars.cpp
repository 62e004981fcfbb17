// Star finding on synthetic star fields: snapping a click to the star under it, and finding the
// reference star again in frames that drifted.

#include <QtTest>
#include <cmath>
#include <optional>
#include <random>

#include "imaging/picture.h"
#include "imaging/star_centroid.h"
#include "imaging/star_matcher.h"
#include "star_field.h"

using tovra::Picture;
using tovra::PictureKind;

namespace {

// The stars of the snapping field, each placed where one table row clicks.
const FieldStar mid_pixel{{100.5, 80.5}, 5000};
const FieldStar sub_pixel{{200.62, 60.71}, 2000};
const FieldStar saturated{{300.3, 200.6}, 300000, 2.0};
const FieldStar left_edge{{0.8, 150.4}, 8000};
const FieldStar corner{{399.3, 1.2}, 8000};
const FieldStar bright_of_pair{{150.5, 220.5}, 10000, 1.5};
const FieldStar faint_of_pair{{156.5, 220.5}, 3000, 1.5};
const FieldStar below_noise{{330.5, 100.5}, 20};
const QPoint hot_pixel(250, 120);

SkyFrame snapping_field() {
  SkyFrame frame;
  frame.area = QRect(0, 0, 400, 300);
  frame.stars = {mid_pixel, sub_pixel,      saturated,     left_edge,
                 corner,    bright_of_pair, faint_of_pair, below_noise};
  frame.hot_pixels = {hot_pixel};
  return frame;
}

// The same field as an 8-bit grey raster without data, as a JPEG would give it: bright stars flat
// at white.
QImage as_raster(const tovra::PictureData& data) {
  QImage image(data.width, data.height, QImage::Format_RGB32);
  for (int y = 0; y < data.height; ++y)
    for (int x = 0; x < data.width; ++x) {
      const int grey = std::clamp(int((data.value(x, y) - 900) / 16), 0, 255);
      image.setPixel(x, y, qRgb(grey, grey, grey));
    }
  return image;
}

// How far `point` lies from the square that pixel `pixel` covers.
double distance_to_pixel(QPointF point, QPoint pixel) {
  const double dx = std::max({pixel.x() - point.x(), 0.0, point.x() - (pixel.x() + 1)});
  const double dy = std::max({pixel.y() - point.y(), 0.0, point.y() - (pixel.y() + 1)});
  return std::hypot(dx, dy);
}

// The field that the matching frames show, wider than a frame so that stars enter at the edges
// of a drifted frame; the reference star and a moving object are placed by hand.
constexpr QSize frame_size(1799, 1201);  // odd, so that the reduced copy has narrow last cells
const FieldStar reference_star{{900.3, 600.7}, 3000};
const FieldStar moving_object{{760.4, 520.2}, 4000};

struct Variation {
  QPointF drift;
  double missing_share = 0;
  int hot_pixels = 0;
  double noise = 10;
  QPointF motion{25, 10};
  unsigned field_seed = 11;
  unsigned seed = 2;
  Storage storage = Storage::u16;
};

}  // namespace

Q_DECLARE_METATYPE(Variation)
Q_DECLARE_METATYPE(Storage)
Q_DECLARE_METATYPE(std::optional<QPointF>)

namespace {

SkyFrame matching_frame(const Variation& v) {
  SkyFrame frame;
  frame.area = QRect(QPoint(0, 0), frame_size);
  frame.noise = v.noise;
  frame.seed = v.seed;
  std::mt19937 random(v.seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<FieldStar> sky = random_stars(QRectF(-500, -400, 2800, 2000), 650, v.field_seed);
  sky.push_back(reference_star);
  for (const FieldStar& s : sky)
    if (unit(random) >= v.missing_share || s.centre == reference_star.centre)
      frame.stars.push_back({s.centre + v.drift, s.peak, s.sigma});
  frame.stars.push_back({moving_object.centre + v.motion + v.drift, moving_object.peak});
  for (int i = 0; i < v.hot_pixels; ++i)
    frame.hot_pixels.push_back(
        QPoint(int(unit(random) * frame_size.width()), int(unit(random) * frame_size.height())));
  return frame;
}

}  // namespace

class StarsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void snap_data();
  void snap();
  void snap_in_each_storage_data();
  void snap_in_each_storage();
  void locate_data();
  void locate();

 private:
  std::shared_ptr<const tovra::PictureData> snap_data_;
  std::optional<Picture> snap_data_picture_;
  QImage snap_raster_;
  std::optional<tovra::StarMatcher> matcher_;
};

void StarsTest::initTestCase() {
  snap_data_ = render_frame(snapping_field());
  snap_data_picture_.emplace(PictureKind::fits, snap_data_);
  snap_raster_ = as_raster(*snap_data_);
  Variation still;
  still.motion = {};
  still.seed = 1;
  matcher_.emplace(Picture(PictureKind::fits, render_frame(matching_frame(still))));
}

void StarsTest::snap_data() {
  // The picture's 8-bit samples as pictures keep them, or none for its linear data.
  QTest::addColumn<int>("raster");
  QTest::addColumn<QPoint>("click");
  QTest::addColumn<double>("radius");
  QTest::addColumn<std::optional<QPointF>>("star");  // none: the click stays where it is
  QTest::addColumn<double>("tolerance");             // how far from the true centre, in pixels
  const std::optional<QPointF> none;
  struct Row {
    const char* name;
    QPoint click;
    double radius;
    std::optional<QPointF> star;
    double tolerance;
  };
  // A star cut by the picture's edge has its centroid pulled inwards by the missing light.
  const Row rows[] = {
      {"star centred in a pixel", {102, 78}, 6, mid_pixel.centre, 0.3},
      {"sub-pixel centre", {197, 63}, 6, sub_pixel.centre, 0.3},
      {"saturated flat top", {303, 198}, 6, saturated.centre, 0.3},
      {"star at the left edge", {2, 152}, 6, left_edge.centre, 1},
      {"star in a corner, click on the corner pixel", {399, 0}, 6, corner.centre, 1},
      {"two stars: the faint one is nearer", {155, 220}, 8, faint_of_pair.centre, 0.3},
      {"two stars: the bright one is nearer", {152, 220}, 8, bright_of_pair.centre, 0.3},
      {"empty sky", {60, 250}, 6, none, 0},
      {"a star only beyond the radius", {108, 80}, 6, none, 0},
      {"a star within the noise", {331, 101}, 6, none, 0},
      {"a hot pixel", {251, 121}, 6, none, 0},
  };
  const std::pair<QImage::Format, const char*> storages[] = {{QImage::Format_Invalid, "data"},
                                                             {QImage::Format_Grayscale8, "grey raster"},
                                                             {QImage::Format_RGB888, "RGB888 raster"},
                                                             {QImage::Format_RGB32, "RGB32 raster"}};
  for (const auto& [format, storage] : storages)
    for (const Row& r : rows)
      QTest::addRow("%s: %s", storage, r.name) << int(format) << r.click << r.radius << r.star << r.tolerance;
}

void StarsTest::snap() {
  QFETCH(int, raster);
  QFETCH(QPoint, click);
  QFETCH(double, radius);
  QFETCH(std::optional<QPointF>, star);
  QFETCH(double, tolerance);
  const Picture picture =
      raster == QImage::Format_Invalid
          ? *snap_data_picture_
          : Picture(PictureKind::bitmap, snap_raster_.convertToFormat(QImage::Format(raster)));
  const std::optional<QPointF> centre = tovra::star_centroid(picture, click, radius);
  const QPoint snapped = tovra::snap_to_star(picture, click, radius);
  if (!star) {
    QVERIFY(!centre);
    QCOMPARE(snapped, click);
    return;
  }
  QVERIFY(centre);
  QVERIFY2(QLineF(*centre, *star).length() <= tolerance,
           qPrintable(QString("centre %1, %2").arg(centre->x()).arg(centre->y())));
  // The snapped pixel is the one that holds the centre.
  QVERIFY2(distance_to_pixel(*star, snapped) <= tolerance,
           qPrintable(QString("snapped to %1, %2").arg(snapped.x()).arg(snapped.y())));
}

void StarsTest::snap_in_each_storage_data() {
  QTest::addColumn<Storage>("storage");
  QTest::newRow("16-bit FITS: signed, big-endian, bottom row first") << Storage::fits_i16;
  QTest::newRow("floats with a band of NaN") << Storage::f32_with_gap;
  QTest::newRow("32-bit integers with a band of BLANK") << Storage::i32_with_blank;
  QTest::newRow("colour") << Storage::colour_u16;
}

void StarsTest::snap_in_each_storage() {
  QFETCH(Storage, storage);
  const Picture picture(PictureKind::fits, stored_as(*snap_data_, storage));
  const auto centre = tovra::star_centroid(picture, {197, 63}, 6);
  QVERIFY(centre);
  QVERIFY2(QLineF(*centre, sub_pixel.centre).length() <= 0.3,
           qPrintable(QString("centre %1, %2").arg(centre->x()).arg(centre->y())));
  // Beside the star at the left edge, in the columns that have no data in some storages.
  const QPoint in_gap(gap_left + 2, 160);
  QCOMPARE(tovra::snap_to_star(picture, in_gap, 6), in_gap);
  QCOMPARE(tovra::snap_to_star(picture, hot_pixel, 6), hot_pixel);
}

void StarsTest::locate_data() {
  QTest::addColumn<Variation>("variation");
  QTest::addColumn<bool>("found");
  const auto row = [](const char* name, Variation v, bool found = true) {
    QTest::newRow(name) << v << found;
  };
  row("small drift", {{7.3, -3.6}});
  row("a quarter of the frame", {{449.6, 299.3}});
  row("a quarter of the frame, negative", {{-449.2, -298.7}});
  row("a quarter of the frame, mixed signs", {{-449.5, 299.1}});
  row("a tenth of the stars missing", {{120.4, -80.2}, 0.1});
  row("hot pixels", {{-60.7, 45.3}, 0, 600});
  // The moving object comes to lie six pixels from where the reference star is looked for.
  row("moving object beside the reference star",
      {{33.2, 21.9}, 0, 0, 10, reference_star.centre + QPointF(6, -4) - moving_object.centre});
  row("strong noise", {{-210.8, 140.6}, 0, 0, 40});
  row("all of it together", {{300.2, -200.7}, 0.1, 300, 25});
  Variation fits{{-150.3, 95.6}};
  fits.storage = Storage::fits_i16;
  row("16-bit FITS", fits);
  Variation floats{{170.8, -60.2}};
  floats.storage = Storage::f32_with_gap;
  row("floats with a band of no data", floats);
  row("another field", {{12, 7}, 0, 0, 10, {25, 10}, 97}, false);
  row("clouded over: two stars left", {{12, 7}, 1}, false);
}

void StarsTest::locate() {
  QFETCH(Variation, variation);
  QFETCH(bool, found);
  auto data = render_frame(matching_frame(variation));
  if (variation.storage != Storage::u16) data = stored_as(*data, variation.storage);
  const Picture other(PictureKind::fits, data);
  const QPoint clicked(int(reference_star.centre.x()), int(reference_star.centre.y()));
  const std::optional<QPoint> located = matcher_->locate(other, clicked);
  if (!found) {
    QVERIFY2(!located, qPrintable(QString("matched at %1, %2").arg(located->x()).arg(located->y())));
    return;
  }
  QVERIFY(located);
  const QPointF truth = reference_star.centre + variation.drift;
  QVERIFY2(distance_to_pixel(truth, *located) <= 1,
           qPrintable(QString("located %1, %2").arg(located->x()).arg(located->y())));
}

QTEST_GUILESS_MAIN(StarsTest)
#include "test_stars.moc"
