// The set's stretch and the difference view in the window: what the canvas shows as the user
// turns them on and off.

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "fits_fixtures.h"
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

// A 16-bit FITS field of 200 x 150 with a faint grain, a sky at `sky` and one star whose
// brightest pixel holds 5000 whatever the sky.
QString write_field(const QString& path, double sky, QPoint at = star, int width = 200) {
  FitsImage image;
  image.bitpix = 16;
  image.bzero = 32768;
  image.width = width;
  image.height = 150;
  image.value = [sky, at](int x, int y) {
    if (std::abs(x - at.x()) <= 1 && std::abs(y - at.y()) <= 1) return 5000.0;
    return sky + ((x * 7 + y * 13) % 11 - 5);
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
  void stretch_set_by_hand_and_auto();
  void difference_shows_what_moved();
  void difference_only_for_pictures_of_one_size();
};

void SetViewTest::same_stretch_data() {
  QTest::addColumn<bool>("same");
  QTest::newRow("each its own stretch") << false;
  QTest::newRow("same stretch for all") << true;
}

// Two frames of one field, the second through thin cloud lit by the town: its sky is brighter
// and its star's pixels hold the same values.  Each frame's own stretch shows both skies alike;
// one stretch for the set shows the brighter sky and the star alike.
void SetViewTest::same_stretch() {
  QFETCH(bool, same);
  Window w;
  w.open({write_field(w.dir.filePath("a.fits"), 1000), write_field(w.dir.filePath("b.fits"), 1300)});
  if (same) w.form.same_stretch_item->trigger();
  QCOMPARE(w.form.same_stretch_item->isChecked(), same);
  const int sky_a = w.sky_grey(0), sky_b = w.sky_grey(1);
  const int star_a = w.grey(0, star), star_b = w.grey(1, star);
  const QString seen = QString("sky %1 and %2, star %3 and %4").arg(sky_a).arg(sky_b).arg(star_a).arg(star_b);
  if (same) {
    QVERIFY2(sky_b > sky_a + 30 && std::abs(star_a - star_b) <= 1, qPrintable(seen));
  } else {
    QVERIFY2(std::abs(sky_a - sky_b) <= 3, qPrintable(seen));
  }
  // Off again, each frame shows as before.
  if (same) {
    w.form.same_stretch_item->trigger();
    QVERIFY(std::abs(w.sky_grey(0) - w.sky_grey(1)) <= 3);
  }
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

QTEST_MAIN(SetViewTest)
#include "test_set_view.moc"
