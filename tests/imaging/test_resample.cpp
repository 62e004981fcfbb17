// Resampling into another pixel grid: stars land where the map sends them with their light kept,
// whole-pixel shifts and half turns copy the samples exactly, ringing stays within the pixels
// around each place, pixels without data stay without data, and every storage of the samples and
// every raster format keeps its own.

#include <QtTest>
#include <cmath>
#include <limits>

#include "imaging/picture_limits.h"
#include "imaging/registration/resample.h"
#include "imaging/registration/similarity.h"
#include "star_field.h"

using tovra::PictureData;
using tovra::PixelMap;
using tovra::SampleType;
using tovra::Similarity;

Q_DECLARE_METATYPE(PixelMap)
Q_DECLARE_METATYPE(tovra::SampleType)

namespace {

PixelMap as_pixel_map(const Similarity& s) {
  return {s.a, -s.b, s.b, s.a, s.tx, s.ty};
}

QPointF mapped(const PixelMap& m, QPointF p) {
  return {m.m11 * p.x() + m.m12 * p.y() + m.dx, m.m21 * p.x() + m.m22 * p.y() + m.dy};
}

// The result's place that `map` sends to the source's place `p`.
QPointF unmapped(const PixelMap& m, QPointF p) {
  const double det = m.m11 * m.m22 - m.m12 * m.m21, x = p.x() - m.dx, y = p.y() - m.dy;
  return {(m.m22 * x - m.m12 * y) / det, (m.m11 * y - m.m21 * x) / det};
}

// The source's place of result pixel (i, j).
QPointF place(const PixelMap& m, int i, int j) {
  return mapped(m, {i + 0.5, j + 0.5});
}

bool inside(QPointF p, const PictureData& d) {
  return p.x() >= 0 && p.x() <= d.width && p.y() >= 0 && p.y() <= d.height;
}

// The source pixel nearest a place inside it.
QPoint nearest_pixel(QPointF p, const PictureData& d) {
  return {std::min(int(p.x()), d.width - 1), std::min(int(p.y()), d.height - 1)};
}

// The least and greatest value of the 2 x 2 source pixels around a place inside it, edges
// repeated; pixels without data left out.
std::pair<double, double> around(const PictureData& d, QPointF p, int c = 0) {
  const int k = int(std::floor(p.x() - 0.5)), l = int(std::floor(p.y() - 0.5));
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (int y : {l, l + 1})
    for (int x : {k, k + 1}) {
      const double v = d.value(std::clamp(x, 0, d.width - 1), std::clamp(y, 0, d.height - 1), c);
      if (std::isnan(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  return {lo, hi};
}

struct Light {
  QPointF centre;
  double flux = 0;
};

// The light above the sky within ten pixels of `at`, and its centroid.
Light light_around(const PictureData& d, QPointF at, double sky) {
  Light light;
  double sx = 0, sy = 0;
  for (int y = int(at.y()) - 10; y <= int(at.y()) + 10; ++y)
    for (int x = int(at.x()) - 10; x <= int(at.x()) + 10; ++x) {
      if (std::hypot(x + 0.5 - at.x(), y + 0.5 - at.y()) > 10) continue;
      const double v = d.value(x, y) - sky;
      light.flux += v;
      sx += v * (x + 0.5);
      sy += v * (y + 0.5);
    }
  light.centre = {sx / light.flux, sy / light.flux};
  return light;
}

// A field of stars (sigma 1.5 pixels) at different fractions of a pixel on a flat sky of 1000, as
// 16-bit data, with how much of its light each may lose.  A star centred on a pixel corner is
// brighter between its four middle pixels than any of them, where the result is held to their
// range: it loses most.
constexpr double field_sky = 1000;
struct LitStar {
  QPointF centre;
  double flux_tolerance;
};
const LitStar field_stars[] = {
    {{60.3, 50.8}, 0.005}, {{100.75, 70.1}, 0.005}, {{80.5, 95.45}, 0.005}, {{50, 100}, 0.01}};

std::shared_ptr<PictureData> star_field() {
  SkyFrame frame;
  frame.area = QRect(0, 0, 160, 140);
  frame.sky = field_sky;
  frame.noise = 1e-6;
  for (const LitStar& s : field_stars) frame.stars.push_back({s.centre, 20000, 1.5});
  return render_frame(frame);
}

// A noisy field of many stars and two hot pixels, 16-bit.
std::shared_ptr<PictureData> busy_field() {
  SkyFrame frame;
  frame.area = QRect(0, 0, 90, 70);
  frame.stars = random_stars(QRectF(0, 0, 90, 70), 40, 3);
  frame.hot_pixels = {{5, 7}, {60, 33}};
  return render_frame(frame);
}

// The sample storages beyond those the star finding tests use.
enum class Extra { none, u8, f64 };

// The u16 `data` as bytes (a 256th of it) or as doubles with a large offset, which floats would
// round away.
std::shared_ptr<PictureData> stored_as(const PictureData& data, Extra extra) {
  auto out = std::make_shared<PictureData>();
  out->type = extra == Extra::u8 ? SampleType::u8 : SampleType::f64;
  out->width = data.width;
  out->height = data.height;
  out->allocate();
  for (int y = 0; y < data.height; ++y)
    for (int x = 0; x < data.width; ++x) {
      const double v = data.value(x, y);
      if (extra == Extra::u8)
        tovra::SampleAccess<quint8, false>::store(out->row(y), x, quint8(v / 256));
      else
        tovra::SampleAccess<double, false>::store(out->row(y), x, 1e9 + v / 7);
    }
  return out;
}

struct StorageCase {
  const char* name;
  Storage storage;
  Extra extra = Extra::none;
  bool cut = false;  // a cut that shares the rows of its source, at an offset and with a stride
};

const tovra::CutArea shared_cut{6, 5, 80, 60};

const StorageCase storages[] = {
    {"u16", Storage::u16},
    {"16-bit FITS: signed, BZERO 32768, big-endian, bottom row first", Storage::fits_i16},
    {"floats with a band of NaN", Storage::f32_with_gap},
    {"32-bit integers with a band of BLANK", Storage::i32_with_blank},
    {"colour u16", Storage::colour_u16},
    {"u8", Storage::u16, Extra::u8},
    {"doubles", Storage::u16, Extra::f64},
    {"cut of 16-bit FITS sharing its rows", Storage::fits_i16, Extra::none, true},
};

std::shared_ptr<PictureData> stored(const PictureData& data, const StorageCase& s) {
  auto whole = s.extra != Extra::none ? stored_as(data, s.extra) : stored_as(data, s.storage);
  if (!s.cut) return whole;
  std::shared_ptr<PictureData> cut = tovra::cut_data(*whole, shared_cut);
  if (cut->storage.constData() != whole->storage.constData() || cut->offset == 0) return nullptr;
  return cut;
}

// The physical value that a result pixel without data holds: NaN for floating point and BLANK
// data, else the least value of the source.
double no_data_value(const PictureData& source) {
  if (source.type == SampleType::f32 || source.type == SampleType::f64 || source.has_blank)
    return std::numeric_limits<double>::quiet_NaN();
  double least = std::numeric_limits<double>::infinity();
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x)
      for (int c = 0; c < source.channels; ++c) least = std::min(least, source.value(x, y, c));
  return least;
}

bool same(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// The result keeps the source's type and scaling, stored top row first in native byte order.
void verify_layout(const PictureData& result, const PictureData& source, QSize size) {
  QCOMPARE(result.type, source.type);
  QCOMPARE(result.channels, source.channels);
  QCOMPARE(QSize(result.width, result.height), size);
  QCOMPARE(result.bzero, source.bzero);
  QCOMPARE(result.bscale, source.bscale);
  QCOMPARE(result.has_blank, source.has_blank);
  QCOMPARE(result.blank, source.blank);
  QVERIFY(!result.big_endian);
  QVERIFY(!result.bottom_up);
  QCOMPARE(result.row_stride(), result.row_bytes());
}

QString at(int i, int j) {
  return QString("pixel %1, %2").arg(i).arg(j);
}

// A grey raster whose samples are a 256th of the data's.
QImage grey_raster(const PictureData& data) {
  QImage image(data.width, data.height, QImage::Format_Grayscale8);
  for (int y = 0; y < data.height; ++y)
    for (int x = 0; x < data.width; ++x) image.scanLine(y)[x] = uchar(data.value(x, y) / 256);
  return image;
}

}  // namespace

class ResampleTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void stars_land_where_mapped_data();
  void stars_land_where_mapped();
  void exact_maps_copy_samples_data();
  void exact_maps_copy_samples();
  void ringing_stays_within_the_pixels_around_data();
  void ringing_stays_within_the_pixels_around();
  void missing_samples_data();
  void missing_samples();
  void integers_are_rounded_to_the_nearest_data();
  void integers_are_rounded_to_the_nearest();
  void storages_keep_type_and_values_data();
  void storages_keep_type_and_values();
  void rasters_are_resampled_per_channel_data();
  void rasters_are_resampled_per_channel();
  void exact_raster_copies();
  void sizes_beyond_the_limits_are_refused();
  void broken_maps_leave_every_pixel_empty();
};

void ResampleTest::stars_land_where_mapped_data() {
  QTest::addColumn<PixelMap>("map");
  const QPointF centre(80, 70);
  QTest::newRow("sub-pixel shift 0.3, -0.7") << PixelMap{1, 0, 0, 1, 0.3, -0.7};
  QTest::newRow("sub-pixel shift -0.7, 0.3") << PixelMap{1, 0, 0, 1, -0.7, 0.3};
  QTest::newRow("whole and sub-pixel shift -5.45, 12.2") << PixelMap{1, 0, 0, 1, -5.45, 12.2};
  QTest::newRow("1 degree about a point")
      << as_pixel_map(Similarity::about(centre, centre + QPointF(0.4, -0.3), 1, 1));
  QTest::newRow("3 degrees about a point")
      << as_pixel_map(Similarity::about(centre, centre + QPointF(-1.2, 0.7), 3, 1));
  QTest::newRow("90 degrees about a point")
      << as_pixel_map(Similarity::about(centre, centre + QPointF(0.2, -0.35), 90, 1));
  QTest::newRow("180.4 degrees about a point")
      << as_pixel_map(Similarity::about(centre, centre + QPointF(0.6, 0.25), 180.4, 1));
  QTest::newRow("-2 degrees, scale 1.02")
      << as_pixel_map(Similarity::about(centre, centre + QPointF(0.3, 0.3), -2, 1.02));
}

void ResampleTest::stars_land_where_mapped() {
  QFETCH(PixelMap, map);
  const auto source = star_field();
  const QSize size(source->width, source->height);
  const auto result = tovra::resample_data(*source, map, size);
  const double det = map.m11 * map.m22 - map.m12 * map.m21;
  for (const auto& [star, flux_tolerance] : field_stars) {
    const Light before = light_around(*source, star, field_sky);
    const QPointF expected = unmapped(map, before.centre);
    const Light after = light_around(*result, expected, field_sky);
    const double moved = QLineF(after.centre, expected).length();
    const double flux_change = after.flux * std::abs(det) / before.flux - 1;
    QVERIFY2(moved <= 0.02,
             qPrintable(QString("star at %1, %2 lands %3 px off").arg(star.x()).arg(star.y()).arg(moved)));
    QVERIFY2(std::abs(flux_change) <= flux_tolerance,
             qPrintable(QString("star at %1, %2: flux changed by %3 %")
                            .arg(star.x())
                            .arg(star.y())
                            .arg(100 * flux_change)));
  }
}

void ResampleTest::exact_maps_copy_samples_data() {
  QTest::addColumn<int>("storage");
  QTest::addColumn<PixelMap>("map");
  QTest::addColumn<bool>("turned");
  QTest::addColumn<QPoint>("origin");  // the source pixel of result pixel (0, 0)
  struct Row {
    const char* name;
    PixelMap map;
    bool turned;
    QPoint origin;
  };
  // The source is 90 x 70; the result 80 x 75.
  const Row rows[] = {
      {"no shift", {}, false, {0, 0}},
      {"whole-pixel shift", {1, 0, 0, 1, 17, -6}, false, {17, -6}},
      {"shift within a thousandth of whole pixels", {1, 0, 0, 1, -4.0006, 3.0009}, false, {-4, 3}},
      {"half turn", {-1, 0, 0, -1, 80, 75}, true, {79, 74}},
      {"half turn and whole-pixel shift", {-1, 0, 0, -1, 95.0004, 60}, true, {94, 59}},
      {"half turn, matrix off by 1e-12", {-1 + 1e-12, 1e-12, -1e-12, -1 - 1e-12, 70, 71}, true, {69, 70}},
  };
  for (int s = 0; s < int(std::size(storages)); ++s)
    for (const Row& r : rows)
      QTest::addRow("%s: %s", storages[s].name, r.name) << s << r.map << r.turned << r.origin;
}

void ResampleTest::exact_maps_copy_samples() {
  QFETCH(int, storage);
  QFETCH(PixelMap, map);
  QFETCH(bool, turned);
  QFETCH(QPoint, origin);
  const auto source = stored(*busy_field(), storages[storage]);
  QVERIFY(source);
  const QSize size(80, 75);
  const auto result = tovra::resample_data(*source, map, size);
  verify_layout(*result, *source, size);
  const double no_data = no_data_value(*source);
  for (int j = 0; j < size.height(); ++j)
    for (int i = 0; i < size.width(); ++i) {
      const int k = turned ? origin.x() - i : origin.x() + i, l = turned ? origin.y() - j : origin.y() + j;
      const bool in = k >= 0 && k < source->width && l >= 0 && l < source->height;
      for (int c = 0; c < source->channels; ++c) {
        const double expected = in ? source->value(k, l, c) : no_data;
        QVERIFY2(same(result->value(i, j, c), expected),
                 qPrintable(at(i, j) + QString(": %1, not %2").arg(result->value(i, j, c)).arg(expected)));
      }
    }
}

void ResampleTest::ringing_stays_within_the_pixels_around_data() {
  QTest::addColumn<PixelMap>("map");
  const QPointF centre(30, 25);
  QTest::newRow("half-pixel shift") << PixelMap{1, 0, 0, 1, 0.5, 0.5};
  QTest::newRow("shift 0.3, -0.2") << PixelMap{1, 0, 0, 1, 0.3, -0.2};
  QTest::newRow("7 degrees") << as_pixel_map(Similarity::about(centre, centre + QPointF(0.2, 0.1), 7, 1));
  QTest::newRow("45 degrees, scale 0.8")
      << as_pixel_map(Similarity::about(centre, centre + QPointF(0.2, 0.1), 45, 0.8));
}

void ResampleTest::ringing_stays_within_the_pixels_around() {
  QFETCH(PixelMap, map);
  // A flat sky of 1000 with a sharp edge up to 30000, a hot pixel and a dead one.
  auto source = std::make_shared<PictureData>();
  source->width = 60;
  source->height = 50;
  source->allocate();
  for (int y = 0; y < source->height; ++y)
    for (int x = 0; x < source->width; ++x)
      reinterpret_cast<quint16*>(source->row(y))[x] = x >= 40 ? 30000 : 1000;
  reinterpret_cast<quint16*>(source->row(25))[25] = 65535;
  reinterpret_cast<quint16*>(source->row(10))[12] = 0;
  const QSize size(source->width, source->height);
  const auto result = tovra::resample_data(*source, map, size);
  int checked = 0;
  for (int j = 0; j < size.height(); ++j)
    for (int i = 0; i < size.width(); ++i) {
      const QPointF p = place(map, i, j);
      if (!inside(p, *source)) continue;
      const auto [lo, hi] = around(*source, p);
      const double v = result->value(i, j);
      QVERIFY2(v >= lo && v <= hi,
               qPrintable(at(i, j) + QString(": %1 outside %2 ... %3").arg(v).arg(lo).arg(hi)));
      ++checked;
    }
  QVERIFY(checked > size.width() * size.height() / 2);
}

void ResampleTest::missing_samples_data() {
  QTest::addColumn<Storage>("storage");
  QTest::addColumn<PixelMap>("map");
  const QPointF centre(40, 30);
  const PixelMap maps[] = {{1, 0, 0, 1, 0.3, -0.4},
                           {1, 0, 0, 1, -6.6, 4.45},
                           as_pixel_map(Similarity::about(centre, centre + QPointF(3.3, -0.4), 2, 1))};
  const char* map_names[] = {"shift 0.3, -0.4", "shift -6.6, 4.45 (partly outside)", "2 degrees"};
  for (int m = 0; m < 3; ++m) {
    QTest::addRow("NaN: %s", map_names[m]) << Storage::f32_with_gap << maps[m];
    QTest::addRow("BLANK: %s", map_names[m]) << Storage::i32_with_blank << maps[m];
  }
}

void ResampleTest::missing_samples() {
  QFETCH(Storage, storage);
  QFETCH(PixelMap, map);
  // A slope of 20 a pixel across and 6 down, so that a tap without data taken for a value, or a
  // weight not rescaled, shows as a value off the slope.
  PictureData slope;
  slope.width = 80;
  slope.height = 60;
  slope.allocate();
  const auto slope_at = [](QPointF p) { return 1000 + 20 * p.x() + 6 * p.y(); };
  for (int y = 0; y < slope.height; ++y)
    for (int x = 0; x < slope.width; ++x)
      reinterpret_cast<quint16*>(slope.row(y))[x] = quint16(slope_at({x + 0.5, y + 0.5}));
  const auto source = stored_as(slope, storage);
  const QSize size(70, 65);
  const auto result = tovra::resample_data(*source, map, size);
  const auto in_gap = [](double x) { return x >= gap_left && x < gap_right; };
  double worst_clear = 0, worst_near = 0;
  for (int j = 0; j < size.height(); ++j)
    for (int i = 0; i < size.width(); ++i) {
      const QPointF p = place(map, i, j);
      const double v = result->value(i, j);
      // No data where the place lies outside or its nearest pixel has none; data elsewhere.
      const bool data = inside(p, *source) && !in_gap(nearest_pixel(p, *source).x());
      QVERIFY2(std::isnan(v) != data, qPrintable(at(i, j) + QString(": %1").arg(v)));
      if (!data) continue;
      const auto [lo, hi] = around(*source, p);
      QVERIFY2(v >= lo && v <= hi,
               qPrintable(at(i, j) + QString(": %1 outside %2 ... %3").arg(v).arg(lo).arg(hi)));
      // Off the slope by how far the place is from its taps with data; edges repeat their pixels.
      if (p.x() < 3 || p.y() < 3 || p.x() > source->width - 3 || p.y() > source->height - 3) continue;
      const double off = std::abs(v - slope_at(p));
      const bool near_gap = p.x() > gap_left - 3.5 && p.x() < gap_right + 3.5;
      (near_gap ? worst_near : worst_clear) = std::max(near_gap ? worst_near : worst_clear, off);
    }
  // A pixel's worth of the slope is 20: clear of the gap the place is found within 0.05 pixel
  // (and a rounding to integers); beside it, within half a pixel.
  QVERIFY2(worst_clear <= 0.05 * 20 + 0.5, qPrintable(QString("off the slope by %1").arg(worst_clear)));
  QVERIFY2(worst_near <= 0.5 * 20 + 0.5,
           qPrintable(QString("off the slope by %1 beside the gap").arg(worst_near)));
}

void ResampleTest::integers_are_rounded_to_the_nearest_data() {
  QTest::addColumn<SampleType>("type");
  QTest::addColumn<double>("base");
  QTest::addColumn<double>("step");
  QTest::addColumn<PixelMap>("map");
  const QPointF centre(20, 15);
  const PixelMap shift{1, 0, 0, 1, 0.37, -2};
  const PixelMap turn = as_pixel_map(Similarity::about(centre, centre + QPointF(0.3, 0.2), 2, 1));
  struct Row {
    const char* name;
    SampleType type;
    double base, step;
  };
  // Slopes whose values sit at fractions other than a half between the samples.
  const Row rows[] = {{"u8", SampleType::u8, 3, 5},
                      {"u16", SampleType::u16, 1000, 10},
                      {"i16 below zero", SampleType::i16, -1000, 10},
                      {"i32 below zero", SampleType::i32, -100000, 10}};
  for (const Row& r : rows) {
    QTest::addRow("%s: shift 0.37", r.name) << r.type << r.base << r.step << shift;
    QTest::addRow("%s: 2 degrees", r.name) << r.type << r.base << r.step << turn;
  }
}

void ResampleTest::integers_are_rounded_to_the_nearest() {
  QFETCH(SampleType, type);
  QFETCH(double, base);
  QFETCH(double, step);
  QFETCH(PixelMap, map);
  // A slope along the rows, which the kernel follows exactly away from the edges.
  PictureData source;
  source.type = type;
  source.width = 40;
  source.height = 30;
  source.allocate();
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x)
      tovra::with_samples(source, [&](auto access) {
        using T = typename decltype(access)::type;
        access.store(source.row(y), x, T(base + step * x));
      });
  const auto result = tovra::resample_data(source, map, {source.width, source.height});
  int checked = 0;
  for (int j = 0; j < source.height; ++j)
    for (int i = 0; i < source.width; ++i) {
      const QPointF p = place(map, i, j);
      if (p.x() < 4 || p.y() < 4 || p.x() > source.width - 4 || p.y() > source.height - 4) continue;
      const double exact = base + step * (p.x() - 0.5), v = result->value(i, j);
      // Rounded, and the place taken within 1/2048 pixel by the kernel's table.
      QVERIFY2(std::abs(v - exact) <= 0.5 + step / 1000,
               qPrintable(at(i, j) + QString(": %1, not %2").arg(v).arg(exact)));
      ++checked;
    }
  QVERIFY(checked > 200);
}

void ResampleTest::storages_keep_type_and_values_data() {
  QTest::addColumn<int>("storage");
  QTest::addColumn<PixelMap>("map");
  const QPointF centre(45, 35);
  for (int s = 0; s < int(std::size(storages)); ++s) {
    QTest::addRow("%s: shift 0.3, -0.7", storages[s].name) << s << PixelMap{1, 0, 0, 1, 0.3, -0.7};
    QTest::addRow("%s: 3 degrees", storages[s].name)
        << s << as_pixel_map(Similarity::about(centre, centre + QPointF(0.4, -0.3), 3, 1));
  }
}

void ResampleTest::storages_keep_type_and_values() {
  QFETCH(int, storage);
  QFETCH(PixelMap, map);
  const StorageCase& s = storages[storage];
  // The resampled u16 field is what each storage is compared with, converted as the storage
  // converts the samples: each storage's result must match it within the rounding of a sample.
  const std::shared_ptr<PictureData> field =
      s.cut ? std::shared_ptr<PictureData>(tovra::cut_data(*busy_field(), shared_cut)) : busy_field();
  const auto source = stored(*busy_field(), s);
  QVERIFY(source);
  const QSize size(85, 72);
  const auto result = tovra::resample_data(*source, map, size);
  verify_layout(*result, *source, size);
  const auto reference = tovra::resample_data(*field, map, size);
  const double no_data = no_data_value(*source);
  for (int j = 0; j < size.height(); ++j)
    for (int i = 0; i < size.width(); ++i) {
      const QPointF p = place(map, i, j);
      // Columns whose taps reach into the gaps of the storages that have them.
      const bool beside_gap = p.x() > gap_left - 3.5 && p.x() < gap_right + 3.5;
      if ((s.storage == Storage::f32_with_gap || s.storage == Storage::i32_with_blank) && beside_gap)
        continue;
      const double u16 = reference->value(i, j);
      for (int c = 0; c < source->channels; ++c) {
        const double v = result->value(i, j, c);
        if (!inside(p, *source)) {
          QVERIFY2(same(v, no_data), qPrintable(at(i, j) + QString(": %1 outside the source").arg(v)));
          continue;
        }
        double expected = u16, tolerance = 1;
        if (s.extra == Extra::u8)
          expected = u16 / 256, tolerance = 2;
        else if (s.extra == Extra::f64)
          expected = 1e9 + u16 / 7, tolerance = 0.51 / 7;
        else if (s.storage == Storage::colour_u16)
          expected = c == 3 ? 65535 : u16 / (c + 1), tolerance = c == 3 ? 0 : 2;
        QVERIFY2(
            std::abs(v - expected) <= tolerance,
            qPrintable(at(i, j) +
                       QString(" channel %1: %2, not %3").arg(c).arg(v, 0, 'f', 4).arg(expected, 0, 'f', 4)));
      }
    }
}

void ResampleTest::rasters_are_resampled_per_channel_data() {
  QTest::addColumn<int>("format");
  QTest::addColumn<int>("kept");  // the result's format
  QTest::addColumn<PixelMap>("map");
  const QPointF centre(45, 35);
  const PixelMap shift{1, 0, 0, 1, 0.3, -5.7};
  const PixelMap turn = as_pixel_map(Similarity::about(centre, centre + QPointF(0.4, -0.3), 3, 1));
  struct Row {
    const char* name;
    QImage::Format format, kept;
  };
  const Row rows[] = {
      {"Grayscale8", QImage::Format_Grayscale8, QImage::Format_Grayscale8},
      {"RGB888", QImage::Format_RGB888, QImage::Format_RGB888},
      {"RGB32", QImage::Format_RGB32, QImage::Format_RGB32},
      {"ARGB32", QImage::Format_ARGB32, QImage::Format_ARGB32},
      {"RGB16, as RGB32", QImage::Format_RGB16, QImage::Format_RGB32},
      {"RGBA8888, as ARGB32", QImage::Format_RGBA8888, QImage::Format_ARGB32},
  };
  for (const Row& r : rows) {
    QTest::addRow("%s: shift", r.name) << int(r.format) << int(r.kept) << shift;
    QTest::addRow("%s: 3 degrees", r.name) << int(r.format) << int(r.kept) << turn;
  }
}

void ResampleTest::rasters_are_resampled_per_channel() {
  QFETCH(int, format);
  QFETCH(int, kept);
  QFETCH(PixelMap, map);
  // Red, green, blue and alpha each from a different field.
  const auto u8_field = [](unsigned seed) {
    SkyFrame frame;
    frame.area = QRect(0, 0, 90, 70);
    frame.sky = 20000;
    frame.noise = 2000;
    frame.seed = seed;
    frame.stars = random_stars(QRectF(0, 0, 90, 70), 30, seed);
    return stored_as(*render_frame(frame), Extra::u8);
  };
  std::shared_ptr<PictureData> planes[4];
  QImage colour(90, 70, QImage::Format_ARGB32);
  for (int c = 0; c < 4; ++c) planes[c] = u8_field(unsigned(c + 1));
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 90; ++x)
      colour.setPixel(x, y,
                      qRgba(int(planes[0]->value(x, y)), int(planes[1]->value(x, y)),
                            int(planes[2]->value(x, y)), int(planes[3]->value(x, y))));
  const QImage::Format f = QImage::Format(format);
  const bool grey = f == QImage::Format_Grayscale8;
  const bool alpha = QImage::Format(kept) == QImage::Format_ARGB32;
  QImage source = colour.convertToFormat(f);
  if (grey) {
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 90; ++x) source.scanLine(y)[x] = uchar(planes[0]->value(x, y));
  }
  // What the source holds in each channel, after its conversion to the format.
  const QImage held = source.convertToFormat(QImage::Format_ARGB32);
  const QSize size(80, 75);
  const QImage result = tovra::resample_raster(source, map, size);
  QCOMPARE(int(result.format()), kept);
  QCOMPARE(result.size(), size);
  // Each channel comes out as that channel alone, as u8 data, does.
  std::unique_ptr<PictureData> expected[4];
  const int channels = grey ? 1 : alpha ? 4 : 3;
  for (int c = 0; c < channels; ++c) {
    PictureData plane;
    plane.type = SampleType::u8;
    plane.width = 90;
    plane.height = 70;
    plane.allocate();
    const int shift[] = {16, 8, 0, 24};
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 90; ++x) plane.row(y)[x] = uchar(held.pixel(x, y) >> shift[c]);
    expected[c] = tovra::resample_data(plane, map, size);
  }
  const QImage shown = result.convertToFormat(QImage::Format_ARGB32);
  for (int j = 0; j < size.height(); ++j)
    for (int i = 0; i < size.width(); ++i) {
      const QRgb pixel = shown.pixel(i, j);
      const int got[] = {qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel)};
      if (!inside(place(map, i, j), *planes[0])) {
        QVERIFY2(pixel == (alpha ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0)),
                 qPrintable(at(i, j) + " is not black"));
        continue;
      }
      for (int c = 0; c < channels; ++c)
        QVERIFY2(
            got[c] == int(expected[c]->value(i, j)),
            qPrintable(at(i, j) +
                       QString(" channel %1: %2, not %3").arg(c).arg(got[c]).arg(expected[c]->value(i, j))));
      if (!alpha) QCOMPARE(qAlpha(pixel), 255);
    }
}

void ResampleTest::exact_raster_copies() {
  QImage source(90, 70, QImage::Format_RGB888);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 90; ++x) source.setPixel(x, y, qRgb((37 * x) % 256, (53 * y) % 256, (x * y) % 256));
  const QSize size(80, 75);
  // A half turn whose result pixel (0, 0) is source pixel (84, 64).
  const QImage turned = tovra::resample_raster(source, {-1, 0, 0, -1, 85, 65}, size);
  QCOMPARE(turned.format(), QImage::Format_RGB888);
  for (int j = 0; j < size.height(); ++j)
    for (int i = 0; i < size.width(); ++i) {
      const int k = 84 - i, l = 64 - j;
      const QRgb expected = k >= 0 && l >= 0 ? source.pixel(k, l) : qRgb(0, 0, 0);
      QVERIFY2(turned.pixel(i, j) == expected, qPrintable(at(i, j)));
    }
  const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
  const QImage shifted = tovra::resample_raster(argb, {1, 0, 0, 1, -3, 2}, size);
  for (int j = 0; j < size.height(); ++j)
    for (int i = 0; i < size.width(); ++i) {
      const int k = i - 3, l = j + 2;
      const QRgb expected = k >= 0 && l < 70 ? argb.pixel(k, l) : qRgba(0, 0, 0, 0);
      QVERIFY2(shifted.pixel(i, j) == expected, qPrintable(at(i, j)));
    }
}

void ResampleTest::sizes_beyond_the_limits_are_refused() {
  const auto source = busy_field();
  const QImage raster = grey_raster(*source);
  const QSize sizes[] = {{0, 10}, {10, -1}, {tovra::max_picture_side + 1, 1}, {20000, 20000}};
  for (QSize size : sizes) {
    QVERIFY_THROWS_EXCEPTION(tovra::PictureError, tovra::resample_data(*source, {}, size));
    QVERIFY_THROWS_EXCEPTION(tovra::PictureError, tovra::resample_raster(raster, {}, size));
  }
}

void ResampleTest::broken_maps_leave_every_pixel_empty() {
  const auto source = stored_as(*busy_field(), Storage::f32_with_gap);
  const QImage raster = grey_raster(*busy_field());
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const PixelMap maps[] = {{nan, 0, 0, 1, 0, 0}, {1, 0, 0, 1, inf, 0}, {1, 0.1, -0.1, 1, 0, nan}};
  for (const PixelMap& map : maps) {
    const auto result = tovra::resample_data(*source, map, {30, 20});
    const QImage shown = tovra::resample_raster(raster, map, {30, 20});
    for (int j = 0; j < 20; ++j)
      for (int i = 0; i < 30; ++i) {
        QVERIFY2(std::isnan(result->value(i, j)), qPrintable(at(i, j)));
        QVERIFY2(shown.pixel(i, j) == qRgb(0, 0, 0), qPrintable(at(i, j)));
      }
  }
}

QTEST_GUILESS_MAIN(ResampleTest)
#include "test_resample.moc"
