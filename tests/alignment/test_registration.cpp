// Registered alignment: the cut of each image carried into the first image's grid (window-free
// geometry as a table), and through the window a set whose frames drifted by parts of a pixel,
// turned by a few degrees and flipped at the meridian: one click, Find the other points, Align
// images, the alignment file and the exported FITS cuts with their world coordinates.

#include <QAction>
#include <QFile>
#include <QtTest>
#include <algorithm>
#include <cmath>

#include "../imaging/star_field.h"
#include "alignment/alignment_geometry.h"
#include "alignment/registration_geometry.h"
#include "alignment_fixture.h"
#include "fits_fixtures.h"
#include "imaging/picture.h"
#include "imaging/star_detection.h"
#include "platform/ini_file.h"
#include "scripted_dialogs.h"

using tovra::Similarity;

Q_DECLARE_METATYPE(Registration)
Q_DECLARE_METATYPE(CropExtents)

namespace {

constexpr QSize frame_size(900, 600);
// The reference star, in sky pixels (the first frame shows the sky as it is).
const QPointF reference_star(450.3, 300.6);

// The frames' truths: sky -> frame pixels.
struct Truth {
  const char* name;
  Similarity sky_to_frame;
};
const QPointF centre(450, 300);
const Truth truths[] = {
    {"a.fits", {}},
    {"b.fits", Similarity::shift({20.37, -11.81})},
    {"c.fits", Similarity::about(centre, centre + QPointF(12.3, -7.6), 3, 1)},
    {"d.fits", Similarity::about(centre, centre + QPointF(5.4, 3.2), 180, 1)},  // after the meridian flip
};

std::vector<FieldStar> sky_stars() {
  std::vector<FieldStar> stars = random_stars(QRectF(-150, -150, 1200, 900), 700, 11);
  stars.push_back({reference_star, 20000, 1.5});
  return stars;
}

// The FITS pixel of a continuous top-down place, and back (rows from the bottom, from 1).
QPointF to_fits(QPointF p, int height) {
  return {p.x() + 0.5, height - p.y() + 0.5};
}

// A world coordinate system in which the world is the sky pixel: world = CD (P - CRPIX) with the
// sky at 1 arcsec a pixel.  For a frame showing the sky through `sky_to_frame`, CD and CRPIX
// follow from the affine map from its FITS pixels to the sky's.
QStringList wcs_keys(const Similarity& sky_to_frame) {
  const Similarity frame_to_sky = sky_to_frame.inverted();
  const auto sky_fits = [&](QPointF fits) {
    const QPointF top_down(fits.x() - 0.5, frame_size.height() - fits.y() + 0.5);
    return to_fits(frame_to_sky.map(top_down), frame_size.height());
  };
  const QPointF o = sky_fits({0, 0}), ex = sky_fits({1, 0}) - o, ey = sky_fits({0, 1}) - o;
  constexpr double s = 1.0 / 3600;
  // Sky FITS pixel = o + ex X + ey Y; world = s (sky - (1, 1)), so CRPIX is where sky = (1, 1).
  const double det = ex.x() * ey.y() - ey.x() * ex.y();
  const QPointF d = QPointF(1, 1) - o;
  const double cx = (d.x() * ey.y() - ey.x() * d.y()) / det, cy = (ex.x() * d.y() - d.x() * ex.y()) / det;
  const auto card = [](const char* key, double v) {
    return QString("%1 = %2").arg(key, -8).arg(v, 0, 'g', 15);
  };
  return {"CTYPE1  = 'RA---TAN'",    "CTYPE2  = 'DEC--TAN'",    card("CRVAL1", 0),
          card("CRVAL2", 0),         card("CRPIX1", cx),        card("CRPIX2", cy),
          card("CD1_1", s * ex.x()), card("CD1_2", s * ey.x()), card("CD2_1", s * ex.y()),
          card("CD2_2", s * ey.y())};
}

QString write_frame(const QTemporaryDir& dir, const Truth& truth, unsigned seed) {
  SkyFrame frame;
  frame.area = QRect(QPoint(0, 0), frame_size);
  frame.seed = seed;
  frame.noise = 8;
  for (FieldStar s : sky_stars()) {
    s.centre = truth.sky_to_frame.map(s.centre);
    frame.stars.push_back(s);
  }
  const auto data = render_frame(frame);
  FitsImage image;
  image.bitpix = 16;
  image.bzero = 32768;
  image.width = frame_size.width();
  image.height = frame_size.height();
  image.value = [data](int x, int y) { return double(data->value(x, y)); };
  image.keys = wcs_keys(truth.sky_to_frame);
  return write_fits(dir.filePath(truth.name), image);
}

// Loads the frames, clicks the reference star on the first, finds the others and aligns.
void register_set(Ttovra_form& form, ScriptedDialogs& dialogs, const QStringList& files) {
  dialogs.open_answers << files;
  form.add_buttonClick();
  form.finish_loading();
  if (form.frame.cursor_mode != 1) form.cursor_buttonClick();
  form.set_snap_to_star(true);
  form.chain_buttonClick();
  // A click on the reference star, snapped onto it.
  const QPointF at = tovra::picture_to_canvas(form.Image_canvas->view(), reference_star);
  form.Image_canvasMouseDown(Qt::LeftButton, at.toPoint());
  QVERIFY(form.set.first_aligned == form.record_at(0));
  QVERIFY(form.find_points_item->isEnabled());
  form.find_points_item->trigger();
  const QString found = QString("found in %1 of %1").arg(files.size() - 1);
  QVERIFY2(dialogs.messages.size() == 1 && dialogs.messages[0].text.contains(found),
           qPrintable(dialogs.messages.value(0).text));
  form.align_images_item->trigger();
}

// Where the sky pixel `sky` stands in the cuts: the first frame is cut at whole pixels.
QPointF in_cut(const Ttovra_form& form, QPointF sky) {
  const t_picture* first = form.record_at(0);
  return sky - QPointF(point_of(first) - QPoint(form.crop.crop_left, form.crop.crop_top));
}

// The worst and median distance between the bright stars measured in `picture` and their truth.
std::pair<double, double> star_residuals(const Ttovra_form& form, const tovra::Picture& picture) {
  std::vector<double> distances;
  const std::vector<tovra::Star> found = tovra::detect_stars(picture, 150, 1);
  for (const FieldStar& s : sky_stars()) {
    if (s.peak < 1000 || s.peak > 40000) continue;  // measured well above the noise, and not cut flat
    const QPointF truth = in_cut(form, s.centre);
    if (truth.x() < 10 || truth.y() < 10 || truth.x() > picture.width() - 10 ||
        truth.y() > picture.height() - 10)
      continue;
    double nearest = 1e9;
    for (const tovra::Star& f : found) nearest = std::min(nearest, QLineF(f.centre, truth).length());
    if (nearest < 2) distances.push_back(nearest);
  }
  if (distances.size() < 10) return {1e9, 1e9};
  std::sort(distances.begin(), distances.end());
  return {distances.back(), distances[distances.size() / 2]};
}

}  // namespace

class RegistrationTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QStringList files;

 private Q_SLOTS:
  void initTestCase();
  void cut_geometry_data();
  void cut_geometry();
  void clicks_alone_cut_as_before();
  void turned_and_flipped_frames_stand_still();
  void alignment_file_keeps_the_registration();
  void whole_pixel_cuts_when_sub_pixel_is_off();
};

void RegistrationTest::initTestCase() {
  unsigned seed = 30;
  for (const Truth& t : truths) files << write_frame(dir, t, seed++);
}

void RegistrationTest::cut_geometry_data() {
  QTest::addColumn<Registration>("registration");
  QTest::addColumn<bool>("subpixel");
  QTest::addColumn<bool>("whole");  // the map moves whole pixels only
  QTest::addColumn<CropExtents>(
      "extents");  // of the chain: a 400 x 300 first picture with its point at (100, 100)
  // Both pictures 400 x 300; the first's point (100, 100) has its centre at (100.5, 100.5).
  QTest::newRow("whole-pixel drift") << Registration{{110.5, 95.5}, 0, 1} << true << true
                                     << CropExtents{100, 290, 95, 200};
  // The second picture covers [-10.3, 389.7) x [5.2, 305.2) of the first's pixels.
  QTest::newRow("sub-pixel drift, resampled")
      << Registration{{110.8, 95.3}, 0, 1} << true << false << CropExtents{100, 289, 94, 200};
  QTest::newRow("within a fiftieth of whole pixels")
      << Registration{{110.51, 95.49}, 0.0001, 1} << true << true << CropExtents{100, 290, 95, 200};
  QTest::newRow("sub-pixel drift, rounded")
      << Registration{{110.8, 95.3}, 0, 1} << false << true << CropExtents{100, 290, 95, 200};
  // Turned half round: the picture covers [1, 401] x [1, 301] of the first's pixels.
  QTest::newRow("half turn by whole pixels")
      << Registration{{300.5, 200.5}, 180, 1} << true << true << CropExtents{99, 300, 99, 200};
  QTest::newRow("small turn, rounded off")
      << Registration{{100.5, 100.5}, 0.01, 1} << false << true << CropExtents{100, 300, 100, 200};
  QTest::newRow("a turn is resampled even when rounding")
      << Registration{{100.5, 100.5}, 2, 1} << false << false << CropExtents{93, 296, 96, 189};
}

void RegistrationTest::cut_geometry() {
  QFETCH(Registration, registration);
  QFETCH(bool, subpixel);
  QFETCH(bool, whole);
  QFETCH(CropExtents, extents);
  const std::vector<PlacedEntry> chain = {
      {{100, 100}, {400, 300}, std::nullopt},
      {QPoint(int(registration.point.x()), int(registration.point.y())), {400, 300}, registration}};
  const CropExtents found = registered_extents(chain, subpixel);
  QVERIFY2(
      found == extents,
      qPrintable(QString("%1 %2 %3 %4").arg(found.left).arg(found.right).arg(found.top).arg(found.base)));
  const tovra::PixelMap map = cut_map(chain[0], chain[1], found, subpixel);
  QCOMPARE(moves_whole_pixels(map), whole);
  // The point's pixel centre of the cut lands on the registered point, up to the rounding.
  const QPointF centre(found.left + 0.5, found.top + 0.5);
  const QPointF lands(map.m11 * centre.x() + map.m12 * centre.y() + map.dx,
                      map.m21 * centre.x() + map.m22 * centre.y() + map.dy);
  QVERIFY2(QLineF(lands, registration.point).length() < (subpixel ? 0.03 : 0.75),
           qPrintable(QString("%1, %2").arg(lands.x()).arg(lands.y())));
  // Every corner of the cut lies inside the picture.
  for (const QPointF c :
       {QPointF(0, 0), QPointF(found.left + found.right, 0), QPointF(0, found.top + found.base),
        QPointF(found.left + found.right, found.top + found.base)}) {
    const QPointF p(map.m11 * c.x() + map.m12 * c.y() + map.dx, map.m21 * c.x() + map.m22 * c.y() + map.dy);
    QVERIFY2(p.x() >= -1e-6 && p.y() >= -1e-6 && p.x() <= 400 + 1e-6 && p.y() <= 300 + 1e-6,
             qPrintable(QString("corner %1, %2 at %3, %4").arg(c.x()).arg(c.y()).arg(p.x()).arg(p.y())));
  }
}

void RegistrationTest::clicks_alone_cut_as_before() {
  // Points taken by clicks: the map is the whole-pixel cut of every picture.
  const PlacedEntry first{{186, 138}, {400, 300}, std::nullopt}, second{{190, 135}, {400, 300}, std::nullopt};
  const CropExtents extents = crop_extents({{186, 138, 400, 300}, {190, 135, 400, 300}});
  const tovra::PixelMap map = cut_map(first, second, extents, true);
  QVERIFY(moves_whole_pixels(map));
  QCOMPARE(QPointF(map.dx, map.dy), QPointF(4, 0));  // the second picture's source rectangle starts at (4, 0)
}

void RegistrationTest::turned_and_flipped_frames_stand_still() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  register_set(form, dialogs, files);
  const QSize cut(form.crop.target_rect.right, form.crop.target_rect.bottom);
  // The flip and the turn leave a cut around the star of most of the frame.
  QVERIFY2(cut.width() > 700 && cut.height() > 450,
           qPrintable(QString("%1 x %2").arg(cut.width()).arg(cut.height())));
  for (int i = 0; i < 4; ++i) {
    const t_picture* r = form.record_at(i);
    QCOMPARE(r->picture->size(), cut);
    QVERIFY(r->picture->data());
    QCOMPARE(r->picture->data()->type, tovra::SampleType::i16);  // the file's own samples, resampled
    const auto [worst, median] = star_residuals(form, *r->picture);
    qDebug("%s: worst %.3f px, median %.3f px", qPrintable(r->name), worst, median);
    QVERIFY2(worst <= 0.2 && median <= 0.1,
             qPrintable(QString("%1: %2 / %3").arg(r->name).arg(worst).arg(median)));
  }
  // The registrations found are the truths' turns.
  QCOMPARE(form.record_at(0)->registration.has_value(), false);
  QVERIFY(std::abs(form.record_at(2)->registration->degrees - 3) < 0.01);
  QVERIFY(std::abs(std::abs(form.record_at(3)->registration->degrees) - 180) < 0.01);

  // Exported FITS cuts keep their world coordinates: each pixel of every cut is the same place of
  // the sky, which the WCS of each cut must say.
  dialogs.save_answers << dir.filePath("out/cut.fits");
  QDir(dir.path()).mkpath("out");
  form.export_images_item->trigger();
  const FitsContent reference = read_fits(dir.filePath("out/cut-1.fits"));
  for (int i = 2; i <= 4; ++i) {
    const FitsContent cut_file = read_fits(dir.filePath(QString("out/cut-%1.fits").arg(i)));
    QCOMPARE(cut_file.width, long(cut.width()));
    // A pixel far from the reference pixel: the world coordinates agree within 0.1 arcsec.
    for (const QPointF p : {QPointF(1, 1), QPointF(cut.width(), cut.height()), QPointF(cut.width(), 1)}) {
      const auto world = [&](const FitsContent& f, int axis) {
        const double dx = p.x() - f.key("CRPIX1"), dy = p.y() - f.key("CRPIX2");
        return axis == 1 ? f.key("CD1_1") * dx + f.key("CD1_2") * dy
                         : f.key("CD2_1") * dx + f.key("CD2_2") * dy;
      };
      for (int axis = 1; axis <= 2; ++axis)
        QVERIFY2(std::abs(world(cut_file, axis) - world(reference, axis)) * 3600 < 0.1,
                 qPrintable(QString("cut %1 axis %2: %3 against %4 arcsec")
                                .arg(i)
                                .arg(axis)
                                .arg(world(cut_file, axis) * 3600)
                                .arg(world(reference, axis) * 3600)));
    }
    QVERIFY(cut_file.cards.filter("Registered by Tovra Comparator").size() > 0);
  }
}

void RegistrationTest::alignment_file_keeps_the_registration() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  register_set(form, dialogs, files);
  const QString tvr = dir.filePath("set.tvr");
  dialogs.save_answers << tvr;
  form.write_buttonClick();
  const tovra::IniFile ini(tvr);
  QVERIFY(ini.read_string("pic_1", "fx", {}).isEmpty());  // the clicked reference has no registration
  QVERIFY(std::abs(ini.read_string("pic_3", "angle", {}).toDouble() - 3) < 0.01);
  QCOMPARE(int(std::floor(ini.read_string("pic_4", "fx", {}).toDouble())),
           ini.read_integer("pic_4", "x", 0) - ini.read_integer("pic_4", "left", 0));

  // Read again, the set is cut to the same pixels, up to rounding.
  Ttovra_form again;
  again.read_file(tvr);
  again.finish_loading();
  QCOMPARE(again.set.image_count, 4);
  for (int i = 0; i < 4; ++i) {
    const tovra::PictureData* a = form.record_at(i)->picture->data();
    const tovra::PictureData* b = again.record_at(i)->picture->data();
    QCOMPARE(QSize(b->width, b->height), QSize(a->width, a->height));
    for (int y = 0; y < a->height; y += 37)
      for (int x = 0; x < a->width; x += 41)
        // The file keeps the registration to a ten-thousandth of a pixel: a value may round the
        // other way.
        if (std::abs(a->value(x, y) - b->value(x, y)) > 1)
          QFAIL(qPrintable(QString("pic %1 at %2, %3").arg(i + 1).arg(x).arg(y)));
  }

  // A file without the registration keys (an older program's) is cut at the whole pixels.
  QFile file(tvr);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QString text = QString::fromLatin1(file.readAll());
  file.close();
  text.remove(QRegularExpression("(fx|fy|angle|scale)=[^\\n]*\\n"));
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toLatin1());
  file.close();
  Ttovra_form old;
  old.read_file(tvr);
  old.finish_loading();
  QVERIFY(!old.record_at(2)->registration);
  QCOMPARE(old.record_at(2)->picture->width(), form.crop.target_rect.right);
}

void RegistrationTest::whole_pixel_cuts_when_sub_pixel_is_off() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.set_subpixel_registration(false);
  QVERIFY(!form.subpixel_registration_item->isChecked());
  register_set(form, dialogs, {files[0], files[1], files[3]});
  // The drifted and the flipped frame are cut at whole pixels: every cut value is a value of the
  // file, at the place the rounded registration gives.
  for (int i : {1, 2}) {
    const t_picture* r = form.record_at(i);
    QVERIFY(r->registration);
    ScriptedDialogs quiet;
    Ttovra_form plain;
    quiet.open_answers << QStringList{dir.filePath(truths[i == 1 ? 1 : 3].name)};
    plain.add_buttonClick();
    plain.finish_loading();
    const tovra::PictureData* source = plain.record_at(0)->picture->data();
    const tovra::PictureData* cut = r->picture->data();
    // Find the source pixel of the cut's first pixel, then compare a grid of pixels.
    const QPointF lands = r->resampled_from ? r->resampled_from->map({0.5, 0.5}) : QPointF();
    QVERIFY(r->resampled_from || i == 1);
    if (i == 1) continue;  // a plain shift is a whole-pixel cut, checked by the positions below
    const int sx = int(std::floor(lands.x())), sy = int(std::floor(lands.y()));
    for (int y = 0; y < cut->height; y += 29)
      for (int x = 0; x < cut->width; x += 31) QCOMPARE(cut->value(x, y), source->value(sx - x, sy - y));
  }
  const auto [worst, median] = star_residuals(form, *form.record_at(1)->picture);
  QVERIFY2(worst <= 0.75 && median >= 0.1, qPrintable(QString("%1 / %2").arg(worst).arg(median)));
}

QTEST_MAIN(RegistrationTest)
#include "test_registration.moc"
