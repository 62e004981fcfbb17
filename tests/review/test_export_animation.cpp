// File, Export animation through the window: the frames as the canvas shows them, in list order,
// at the chosen width, with the playback interval as delay; Cancel and failures leave no file.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QImageReader>
#include <QLineEdit>
#include <QtTest>

#include "review_fixture.h"
#include "widgets/image_list_box.h"

class ExportAnimationTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void frames_in_list_order_at_the_chosen_width();
  void the_caption_goes_into_the_frames();
  void cancel_leaves_no_file_data();
  void cancel_leaves_no_file();
  void a_failed_write_is_told();
  void a_picture_of_the_set_is_never_written_over();
};

void ExportAnimationTest::frames_in_list_order_at_the_chosen_width() {
  ReviewFixture f;
  f.form.msec_check->setChecked(true);
  f.form.interval_edit->setText("250");
  f.form.image_list_box->move_entry(2, 0);  // c, a, b
  const QString path = f.dir.filePath("out/blink.gif");
  QDir(f.dir.path()).mkdir("out");
  f.dialogs.number_answers << 60;
  f.dialogs.save_answers << path;
  f.form.export_animation_item->trigger();

  QCOMPARE(f.dialogs.number_requests.size(), 1);
  QCOMPARE(f.dialogs.number_requests[0].value, 120);  // the pictures' width, below the cap
  QCOMPARE(f.dialogs.number_requests[0].maximum, 120);
  QCOMPARE(f.dialogs.requests.last().default_suffix, "gif");
  QVERIFY(f.dialogs.messages.isEmpty());
  QImageReader reader(path);
  QCOMPARE(reader.imageCount(), 3);
  QCOMPARE(reader.loopCount(), -1);  // forever
  for (int i = 0; i < 3; ++i) {
    const QImage frame = reader.read().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(frame.size(), QSize(60, 40));
    QCOMPARE(reader.nextImageDelay(), 250);
    // Grey frames keep their exact greys: each is the frame of its list entry.
    QCOMPARE(frame, f.form.animation_frame(f.form.record_at(i), QSize(60, 40)));
  }
  // The width asked is proposed again next time.
  f.form.export_animation_item->trigger();
  QCOMPARE(f.dialogs.number_requests.last().value, 60);
}

// The frame of a stamped image carries its caption in its corner, over the picture elsewhere
// unchanged.
void ExportAnimationTest::the_caption_goes_into_the_frames() {
  ReviewFixture f;
  const t_picture* c = f.form.record_at(2);
  QVERIFY(f.form.review.show_time);
  const QImage with_caption = f.form.animation_frame(c, {120, 80});
  f.form.show_time_item->trigger();
  const QImage without = f.form.animation_frame(c, {120, 80});
  QCOMPARE(without, f.form.shown_picture(c).scaled({120, 80}).convertToFormat(QImage::Format_RGB32));
  QVERIFY(with_caption.copy(60, 0, 60, 10) != without.copy(60, 0, 60, 10));
  QCOMPARE(with_caption.copy(0, 20, 120, 60), without.copy(0, 20, 120, 60));
}

void ExportAnimationTest::cancel_leaves_no_file_data() {
  QTest::addColumn<bool>("width_cancelled");
  QTest::addColumn<bool>("name_cancelled");
  QTest::addColumn<int>("cancel_at");
  QTest::newRow("width box") << true << false << -1;
  QTest::newRow("file dialog") << false << true << -1;
  QTest::newRow("progress after two frames") << false << false << 2;
}

void ExportAnimationTest::cancel_leaves_no_file() {
  QFETCH(bool, width_cancelled);
  QFETCH(bool, name_cancelled);
  QFETCH(int, cancel_at);
  ReviewFixture f;
  QTemporaryDir out;
  if (width_cancelled) f.dialogs.number_answers << std::nullopt;
  if (!name_cancelled) f.dialogs.save_answers << out.filePath("blink.gif");
  f.dialogs.cancel_at = cancel_at;
  f.form.export_animation_item->trigger();
  QCOMPARE(f.dialogs.requests.size(), width_cancelled ? 1 : 2);  // the open dialog, then the save dialog
  QVERIFY(QDir(out.path()).isEmpty());
  QVERIFY(f.dialogs.messages.isEmpty());
  if (cancel_at > 0) QVERIFY(f.dialogs.progress_texts.contains("Writing frame 1 of 3: a.bmp"));
}

void ExportAnimationTest::a_failed_write_is_told() {
  ReviewFixture f;
  const QString path = f.dir.filePath("no such folder/blink.gif");
  f.dialogs.save_answers << path;
  f.form.export_animation_item->trigger();
  QCOMPARE(f.dialogs.messages.size(), 1);
  QVERIFY(f.dialogs.messages[0].text.contains(path));
  QCOMPARE(f.dialogs.messages[0].icon, tovra::MessageIcon::stop);
  QVERIFY2(!f.dialogs.messages[0].over_progress, "the error box opened under the progress box");
  QVERIFY(!QFileInfo::exists(path));
}

void ExportAnimationTest::a_picture_of_the_set_is_never_written_over() {
  ReviewFixture f(false);
  const QString picture = f.dir.filePath("a.bmp");
  QFile file(picture);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  file.close();
  f.dialogs.save_answers << picture;  // "Replace?" answered Yes in the dialog
  f.form.export_animation_item->trigger();
  QCOMPARE(f.dialogs.messages.size(), 1);
  QVERIFY2(f.dialogs.messages[0].text.startsWith(picture + " is a picture of the loaded set") &&
               f.dialogs.messages[0].text.contains("The animation was not written."),
           qPrintable(f.dialogs.messages[0].text));
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), bytes);
}

QTEST_MAIN(ExportAnimationTest)
#include "test_export_animation.moc"
