// The set's stretch and the difference view in the window: what the canvas shows as the user
// turns them on and off.

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "fits_fixtures.h"
#include "imaging/difference.h"
#include "imaging/stretch.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"
#include "widgets/stretch_window.h"

namespace {

const QPoint star(100, 75);

// A 16-bit FITS field of 200 x 150 with a faint grain (unless `noiseless`), a sky at `sky` and one
// star whose brightest pixel holds 5000 whatever the sky.
QString write_field(const QString& path, double sky, QPoint at = star, int width = 200,
                    bool noiseless = false) {
  FitsImage image;
  image.bitpix = 16;
  image.bzero = 32768;
  image.width = width;
  image.height = 150;
  image.value = [sky, at, noiseless](int x, int y) {
    if (std::abs(x - at.x()) <= 1 && std::abs(y - at.y()) <= 1) return 5000.0;
    return sky + (noiseless ? 0 : (x * 7 + y * 13) % 11 - 5);
  };
  return write_fits(path, image);
}

struct Window {
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  Ttovra_form form;

  void open(const QStringList& files) {
    dialogs.open_answers << files;
    form.add_buttonClick();
    form.finish_loading();
    QVERIFY(dialogs.messages.isEmpty());
  }
  void show_entry(int index) {
    form.image_list_box->setCurrentRow(index);
    form.image_list_boxClick();
  }
  // The grey the canvas shows at picture pixel `at` of entry `index`.
  int grey(int index, QPoint at) {
    show_entry(index);
    return qGray(form.Image_canvas->picture().pixel(at));
  }
  int sky_grey(int index) { return grey(index, QPoint(30, 30)); }
};

}  // namespace

class SetViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void same_stretch_data();
  void same_stretch();
  void jpeg_stretched();
  void stretch_set_by_hand_and_auto();
  void stretch_window_for_values_beyond_range();
  void difference_shows_what_moved();
  void difference_only_for_pictures_of_one_size();
  void next_difference_is_made_ahead();
  void difference_exports_as_shown_data();
  void difference_exports_as_shown();
};

enum class SetStretch { each_its_own, relative_to_sky, absolute };
Q_DECLARE_METATYPE(SetStretch)

void SetViewTest::same_stretch_data() {
  QTest::addColumn<SetStretch>("mode");
  QTest::newRow("each its own stretch") << SetStretch::each_its_own;
  QTest::newRow("one stretch relative to each sky") << SetStretch::relative_to_sky;
  QTest::newRow("one stretch in absolute values") << SetStretch::absolute;
}

// Two frames of one field, the second through thin cloud lit by the town: its sky is brighter
// and its star's pixels hold the same values.  Each frame's own stretch and one stretch relative
// to each sky show both skies alike; one stretch in absolute values shows the brighter sky and the
// star alike.
void SetViewTest::same_stretch() {
  QFETCH(SetStretch, mode);
  Window w;
  w.open({write_field(w.dir.filePath("a.fits"), 1000), write_field(w.dir.filePath("b.fits"), 1300)});
  const bool same = mode != SetStretch::each_its_own;
  if (same) w.form.same_stretch_item->trigger();
  if (mode == SetStretch::absolute) w.form.set_relative_to_sky(false);
  QCOMPARE(w.form.same_stretch_item->isChecked(), same);
  const int sky_a = w.sky_grey(0), sky_b = w.sky_grey(1);
  const int star_a = w.grey(0, star), star_b = w.grey(1, star);
  const QString seen = QString("sky %1 and %2, star %3 and %4").arg(sky_a).arg(sky_b).arg(star_a).arg(star_b);
  if (mode == SetStretch::absolute) {
    QVERIFY2(sky_b > sky_a + 30 && std::abs(star_a - star_b) <= 1, qPrintable(seen));
  } else {
    QVERIFY2(std::abs(sky_a - sky_b) <= 3 && sky_a > 40 && sky_a < 215, qPrintable(seen));
  }
  // Off again, each frame shows as before.
  if (same) {
    w.form.same_stretch_item->trigger();
    QVERIFY(std::abs(w.sky_grey(0) - w.sky_grey(1)) <= 3);
  }
}

// Washed-out JPEGs (a DSLR's sky near 200 with a faint star) show as they are, and through the
// Stretch window take a stretch: Auto with one stretch for the set shows both skies alike and dark
// although the second is brighter, and the star stands out.
void SetViewTest::jpeg_stretched() {
  Window w;
  QStringList files;
  int first_sky = 0;
  for (const int sky : {196, 204}) {
    QImage raster(200, 150, QImage::Format_RGB888);
    for (int y = 0; y < raster.height(); ++y)
      for (int x = 0; x < raster.width(); ++x) {
        const int v = sky + (x * 7 + y * 13) % 5 - 2 +
                      (std::abs(x - star.x()) <= 2 && std::abs(y - star.y()) <= 2 ? 12 : 0);
        raster.setPixel(x, y, qRgb(v, v - 4, v - 8));
      }
    if (!first_sky) first_sky = qGray(raster.pixel(30, 30));
    files << w.dir.filePath(QString("sky%1.jpg").arg(sky));
    QVERIFY(raster.save(files.back(), "JPG", 95));
  }
  w.open(files);
  QVERIFY(std::abs(w.sky_grey(0) - first_sky) <= 3);
  w.form.stretch_item->trigger();
  QVERIFY(w.form.stretch_window->auto_button()->isEnabled());
  w.form.same_stretch_item->trigger();
  w.show_entry(0);
  w.form.stretch_window->auto_button()->click();
  const int sky_a = w.sky_grey(0), sky_b = w.sky_grey(1), star_a = w.grey(0, star);
  const QString seen = QString("sky %1 and %2, star %3").arg(sky_a).arg(sky_b).arg(star_a);
  QVERIFY2(sky_a < 150 && std::abs(sky_a - sky_b) <= 8 && star_a > sky_a + 60, qPrintable(seen));
}

// A stretch chosen in the Stretch window shows at once on the picture shown, and Auto brings back
// the automatic one.
void SetViewTest::stretch_set_by_hand_and_auto() {
  Window w;
  w.open({write_field(w.dir.filePath("a.fits"), 1000), write_field(w.dir.filePath("b.fits"), 1000)});
  w.show_entry(0);
  const int automatic = w.sky_grey(0);
  w.form.stretch_item->trigger();
  QVERIFY(w.form.stretch_window && w.form.stretch_window->isVisible());
  // The sky at the midtone point: mid grey.
  w.form.stretch_chosen(tovra::Stretch::from_points(900, 1000, 6000));
  QVERIFY2(std::abs(w.sky_grey(0) - 128) <= 12, qPrintable(QString::number(w.sky_grey(0))));
  // The other frame keeps its own stretch.
  QCOMPARE(w.sky_grey(1), automatic);
  w.show_entry(0);
  w.form.stretch_window->auto_button()->click();
  QCOMPARE(w.sky_grey(0), automatic);
}

// A FITS whose BSCALE 1e300 and BZERO -1e300 carry its values to infinity shows through its
// automatic stretch; the Stretch window says why it offers no markers instead of showing "nan",
// and one stretch for the set is taken from a picture whose values are numbers.
void SetViewTest::stretch_window_for_values_beyond_range() {
  Window w;
  w.open({source_path("tests/reliability/fixtures/fits_bscale_overflow_histogram.fits"),
          write_field(w.dir.filePath("a.fits"), 1000)});
  w.show_entry(0);
  w.form.stretch_item->trigger();
  const auto* values = w.form.stretch_window->findChild<QLabel*>();
  QVERIFY(values);
  QVERIFY2(values->text().contains("beyond the range of numbers"), qPrintable(values->text()));
  QVERIFY(!w.form.stretch_window->auto_button()->isEnabled());
  w.form.same_stretch_item->trigger();
  w.show_entry(1);
  QVERIFY2(values->text().startsWith("Black ") && !values->text().contains("nan") &&
               !values->text().contains("inf"),
           qPrintable(values->text()));
  QVERIFY(w.form.stretch_window->auto_button()->isEnabled());
}

// The shown frame less the reference (the first): nothing changed shows mid grey, the star's new
// place light and its old place dark, also where the skies differ.
void SetViewTest::difference_shows_what_moved() {
  Window w;
  const QPoint moved(130, 60);
  w.open({write_field(w.dir.filePath("a.fits"), 1000), write_field(w.dir.filePath("b.fits"), 1200, moved)});
  QVERIFY(w.form.difference_item->isEnabled());
  w.form.difference_item->trigger();
  QVERIFY(w.form.difference_item->isChecked());
  QVERIFY(std::abs(w.sky_grey(1) - 128) <= 20);
  QVERIFY(w.grey(1, moved) > 220);
  QVERIFY(w.grey(1, star) < 35);
  // The reference against itself is flat grey.
  QVERIFY(std::abs(w.grey(0, star) - 128) <= 2);
  // Off: the frame as it is, its star bright on a dark sky.
  w.form.difference_item->trigger();
  QVERIFY(w.grey(1, moved) > 220 && w.sky_grey(1) < 100);
}

// While one difference shows, the one the next step shows is made on another thread, in the
// direction of the last step; the step then shows that very picture.
void SetViewTest::next_difference_is_made_ahead() {
  Window w;
  w.open({write_field(w.dir.filePath("a.fits"), 1000), write_field(w.dir.filePath("b.fits"), 1100, {130, 60}),
          write_field(w.dir.filePath("c.fits"), 1200, {60, 40}),
          write_field(w.dir.filePath("d.fits"), 1300)});
  const auto picture = [&](int i) { return *w.form.record_at(i)->picture; };
  const auto key_of = [&](int i) { return tovra::difference_key(picture(i), picture(0)); };
  // On, with the last image shown: the next step goes round to the first.
  w.form.difference_item->trigger();
  QCOMPARE(w.form.set.current_index, 3);
  QVERIFY(w.form.display.ahead);
  QCOMPARE(w.form.display.ahead->key, key_of(0));
  w.form.display.ahead->made.waitForFinished();
  const QImage made_ahead = w.form.display.ahead->made.result().raster();

  w.form.picture_right_buttonClick();
  QCOMPARE(w.form.set.current_index, 0);
  QCOMPARE(w.form.Image_canvas->picture(), made_ahead);
  QCOMPARE(made_ahead, tovra::difference_picture(picture(0), picture(0)).raster());
  QVERIFY(w.form.display.ahead);
  QCOMPARE(w.form.display.ahead->key, key_of(1));
  // A step back turns the direction: the image before the one shown is made next.
  w.form.picture_left_buttonClick();
  QCOMPARE(w.form.set.current_index, 3);
  QVERIFY(w.form.display.ahead);
  QCOMPARE(w.form.display.ahead->key, key_of(2));
  w.form.display.ahead->made.waitForFinished();
  w.form.picture_left_buttonClick();
  QCOMPARE(w.form.Image_canvas->picture(), tovra::difference_picture(picture(2), picture(0)).raster());
  // Off: nothing is made ahead.
  w.form.difference_item->trigger();
  QVERIFY(!w.form.display.ahead);
}

void SetViewTest::difference_only_for_pictures_of_one_size() {
  Window w;
  w.open({write_field(w.dir.filePath("a.fits"), 1000)});
  QVERIFY(!w.form.difference_item->isEnabled());
  w.open({write_field(w.dir.filePath("b.fits"), 1000)});
  QVERIFY(w.form.difference_item->isEnabled());
  w.form.difference_item->trigger();
  // A picture of another size joins: the view is turned off and cannot be chosen.
  w.open({write_field(w.dir.filePath("c.fits"), 1000, star, 210)});
  QVERIFY(!w.form.difference_item->isEnabled());
  QVERIFY(!w.form.difference_item->isChecked());
  QVERIFY(w.sky_grey(1) < 100);
}

void SetViewTest::difference_exports_as_shown_data() {
  QTest::addColumn<bool>("noiseless");
  QTest::newRow("with grain") << false;
  QTest::newRow("noiseless") << true;
}

// The animation's frames of the difference view, scaled down to half the pictures' width, show
// what the canvas shows: mid grey where nothing changed, the star's new place light, its old
// place dark, and the reference flat grey.  Noiseless pictures give a difference of the least
// span, which must survive the scaling down.
void SetViewTest::difference_exports_as_shown() {
  QFETCH(bool, noiseless);
  Window w;
  const QPoint moved(130, 60);
  w.open({write_field(w.dir.filePath("a.fits"), 1000, star, 200, noiseless),
          write_field(w.dir.filePath("b.fits"), 1000, moved, 200, noiseless)});
  w.form.difference_item->trigger();
  const QSize half(100, 75);
  const QImage reference = w.form.animation_frame(w.form.record_at(0), half);
  const QImage frame = w.form.animation_frame(w.form.record_at(1), half);
  const auto grey = [](const QImage& image, QPoint at) { return qGray(image.pixel(at / 2)); };
  const QString seen = QString("reference sky %1, star %2; frame sky %3, new place %4, old place %5")
                           .arg(grey(reference, QPoint(30, 30)))
                           .arg(grey(reference, star))
                           .arg(grey(frame, QPoint(30, 30)))
                           .arg(grey(frame, moved))
                           .arg(grey(frame, star));
  QVERIFY2(std::abs(grey(reference, QPoint(30, 30)) - 128) <= 2 && std::abs(grey(reference, star) - 128) <= 2,
           qPrintable(seen));
  QVERIFY2(std::abs(grey(frame, QPoint(30, 30)) - w.sky_grey(1)) <= 2 && std::abs(w.sky_grey(1) - 128) <= 20,
           qPrintable(seen));
  QVERIFY2(grey(frame, moved) > 220 && grey(frame, star) < 35, qPrintable(seen));
}

QTEST_MAIN(SetViewTest)
#include "test_set_view.moc"
