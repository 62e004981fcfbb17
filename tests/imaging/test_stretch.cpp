// The automatic stretch on a synthetic star field: a dark sky with noise, bright stars and one
// faint star only a few noise levels above the sky.

#include <QtTest>
#include <cmath>

#include "imaging/area_scaling.h"
#include "imaging/picture.h"
#include "imaging/stretch.h"

using tovra::Picture;
using tovra::PictureData;
using tovra::PictureKind;
using tovra::SampleType;

namespace {

constexpr int size = 400;
constexpr double sky_level = 1200, noise = 12, faint_peak = 80;
const QPoint faint_star(300, 120);
const QPoint bright_stars[] = {{50, 60}, {200, 200}, {350, 330}, {120, 310}};

double star(QPoint centre, int x, int y, double peak) {
  const double dx = x - centre.x(), dy = y - centre.y();
  return peak * std::exp(-(dx * dx + dy * dy) / (2 * 1.5 * 1.5));
}

// 16-bit linear data as a camera gives it: the sky sits at under 2 % of the range.
std::shared_ptr<PictureData> star_field() {
  auto data = std::make_shared<PictureData>();
  data->type = SampleType::u16;
  data->width = data->height = size;
  data->allocate();
  quint32 seed = 7;
  for (int y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<quint16*>(data->row(y));
    for (int x = 0; x < size; ++x) {
      double uniform_sum = 0;  // twelve uniforms less six: close to a unit normal
      for (int k = 0; k < 12; ++k)
        uniform_sum += ((seed = seed * 1664525u + 1013904223u) >> 8) / double(1 << 24);
      double v = sky_level + noise * (uniform_sum - 6) + star(faint_star, x, y, faint_peak);
      for (QPoint s : bright_stars) v += star(s, x, y, 60000);
      row[x] = quint16(std::clamp(std::lround(v), 0L, 65535L));
    }
  }
  return data;
}

int grey(const QImage& image, QPoint p) {
  return qGray(image.pixel(p));
}

int median_grey(const QImage& image) {
  std::vector<int> greys;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) greys.push_back(qGray(image.pixel(x, y)));
  std::nth_element(greys.begin(), greys.begin() + greys.size() / 2, greys.end());
  return greys[greys.size() / 2];
}

}  // namespace

class StretchTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void sky_dark_grey_faint_star_visible();
  void cut_is_stretched_anew();
  void display_copy_is_the_rendering_scaled_down();
};

void StretchTest::sky_dark_grey_faint_star_visible() {
  const auto data = star_field();
  const Picture picture(PictureKind::fits, data);
  const QImage& shown = picture.raster();
  // Shown linearly from the least to the greatest value, the sky would be grey 5 and the faint
  // star 5 too; the zscale fit shows the sky in the middle greys.
  const int sky = median_grey(shown);
  QVERIFY2(sky >= 60 && sky <= 155, qPrintable(QString("sky grey %1").arg(sky)));
  QVERIFY2(grey(shown, faint_star) >= sky + 60,
           qPrintable(QString("faint star grey %1").arg(grey(shown, faint_star))));
  for (QPoint s : bright_stars) QCOMPARE(grey(shown, s), 255);
  // The stretch is only shown: the data keep their values.
  QCOMPARE(picture.data()->value(10, 10), double(reinterpret_cast<const quint16*>(data->row(10))[10]));
}

void StretchTest::cut_is_stretched_anew() {
  Picture picture(PictureKind::fits, star_field());
  // A cut around a bright star: the sky of the cut still decides the stretch.
  picture.cut_data(QRect(150, 150, 100, 100));
  QCOMPARE(picture.raster().size(), QSize(100, 100));
  const int sky = median_grey(picture.raster());
  QVERIFY2(sky >= 60 && sky <= 155, qPrintable(QString("sky grey %1").arg(sky)));
  QCOMPARE(grey(picture.raster(), QPoint(50, 50)), 255);
}

void StretchTest::display_copy_is_the_rendering_scaled_down() {
  // The copy shown on the canvas is made from the data, never from a full-size rendering: each
  // display pixel shows the stretched mean of the data pixels it covers, as a block average of the
  // data would show, for grey and colour data; and it is the same copy whichever stretch the
  // picture is shown through first.
  const auto grey_data = star_field();
  auto colour = std::make_shared<PictureData>();
  colour->type = SampleType::u16;
  colour->channels = 4;
  colour->width = colour->height = size;
  colour->allocate();
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      for (int c = 0; c < 4; ++c)
        reinterpret_cast<quint16*>(colour->row(y))[4 * x + c] =
            reinterpret_cast<const quint16*>(grey_data->row(y))[(x + 37 * c) % size];
  for (const auto& data :
       {std::shared_ptr<const PictureData>(grey_data), std::shared_ptr<const PictureData>(colour)}) {
    const Picture picture(PictureKind::fits, data);
    QCOMPARE(picture.raster().format(),
             data->channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    const tovra::Stretch other = tovra::Stretch::from_points(1100, 1300, 30000);
    for (const int block : {2, 4, 5}) {
      const QSize shown(size / block, size / block);
      // Shown through another stretch first: the reduction kept for it must not change this one.
      picture.shown_through(other, 1).scaled(shown);
      const QImage copy = picture.scaled(shown);
      QCOMPARE(copy.size(), shown);
      for (const QPoint at : {QPoint(0, 0), bright_stars[1] / block, faint_star / block, QPoint(37, 41)}) {
        for (int c = 0; c < (data->channels == 1 ? 1 : 3); ++c) {
          double sum = 0;
          for (int y = at.y() * block; y < (at.y() + 1) * block; ++y)
            for (int x = at.x() * block; x < (at.x() + 1) * block; ++x) sum += data->value(x, y, c);
          const int expected = int(std::lround(255 * picture.stretch().shown(sum / (block * block))));
          const QRgb pixel = copy.pixel(at);
          const int seen = c == 0 ? qRed(pixel) : c == 1 ? qGreen(pixel) : qBlue(pixel);
          QVERIFY2(std::abs(seen - expected) <= 1,
                   qPrintable(QString("block %1 at %2,%3 channel %4: %5, expected %6")
                                  .arg(block)
                                  .arg(at.x())
                                  .arg(at.y())
                                  .arg(c)
                                  .arg(seen)
                                  .arg(expected)));
        }
      }
    }
  }
}

QTEST_GUILESS_MAIN(StretchTest)
#include "test_stretch.moc"
