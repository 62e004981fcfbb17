// The caption of place, name and exposure time in the canvas's corner: its text for stamped and
// unstamped images, that it is drawn for the image shown, and when it is on.

#include <QAction>
#include <QPainter>
#include <QtTest>

#include "review/time_caption.h"
#include "review_fixture.h"

namespace {

// The canvas as the user sees it, its zoom label included.
QImage seen(Ttovra_form& form) {
  return form.Image_canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class TimeCaptionTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void caption_of_each_image_data();
  void caption_of_each_image();
  void caption_is_drawn_over_the_picture_shown();
  void first_stamped_picture_switches_the_caption_on();
  void a_choice_of_the_user_stands();
};

void TimeCaptionTest::caption_of_each_image_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("caption");
  QTest::newRow("no time stamp: place and name") << 0 << "1/3  a.bmp";
  QTest::newRow("DATE-OBS alone") << 1 << "2/3  b.fits  2024-03-01 22:10:30 UTC";
  QTest::newRow("DATE-OBS and EXPTIME: mid-exposure and length")
      << 2 << "3/3  c.fits  2024-03-01 22:10:45 UTC  30 s";
}

void TimeCaptionTest::caption_of_each_image() {
  QFETCH(int, index);
  QFETCH(QString, caption);
  ReviewFixture f;
  const t_picture* record = f.form.record_at(index);
  QCOMPARE(tovra::time_caption(index + 1, f.form.set.image_count, record->name, record->time), caption);
}

// What the canvas shows with the caption on is what it shows with it off, plus the expected
// caption in its corner; the zoom label in the other corner stays as it was.
void TimeCaptionTest::caption_is_drawn_over_the_picture_shown() {
  ReviewFixture f;
  f.form.resize(700, 500);
  f.form.show();
  for (const auto& [index, caption] :
       {std::pair{2, "3/3  c.fits  2024-03-01 22:10:45 UTC  30 s"}, std::pair{0, "1/3  a.bmp"}}) {
    f.form.set.current_index = index;
    f.form.update_current_picture();
    f.form.show_time_item->trigger();  // off
    QVERIFY(!f.form.review.show_time);
    QImage expected = seen(f.form);
    f.form.show_time_item->trigger();  // on again
    {
      QPainter painter(&expected);
      painter.setFont(f.form.Image_canvas->font());
      tovra::paint_caption(painter, f.form.Image_canvas->size(), caption);
    }
    const QImage shown = seen(f.form);
    QCOMPARE(shown, expected);
    // The caption's dark backing in the upper right corner, the picture's grey below it.
    const int right = shown.width() - 2;
    QVERIFY(qGray(shown.pixel(right, 1)) < 70);
  }
}

void TimeCaptionTest::first_stamped_picture_switches_the_caption_on() {
  ReviewFixture f(false);
  QVERIFY(!f.form.review.show_time);
  QVERIFY(!f.form.show_time_item->isChecked());
  f.load({"b.fits"});
  QVERIFY(f.form.review.show_time);
  QVERIFY(f.form.show_time_item->isChecked());
}

void TimeCaptionTest::a_choice_of_the_user_stands() {
  ReviewFixture f(false);
  f.form.show_time_item->trigger();  // on, by the user
  f.form.show_time_item->trigger();  // and off again
  f.load({"b.fits"});
  QVERIFY(!f.form.review.show_time);
  QVERIFY(!f.form.show_time_item->isChecked());
}

QTEST_MAIN(TimeCaptionTest)
#include "test_time_caption.moc"
