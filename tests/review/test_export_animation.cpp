// File, Export animation through the window: the frames as the canvas shows them, in list order,
// at the chosen width, with the playback interval as delay; the export of the view at the canvas's
// zoom and place; Cancel and failures leave no file.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QImageReader>
#include <QLineEdit>
#include <QtTest>
#include <algorithm>

#include "review_fixture.h"
#include "widgets/image_list_box.h"

class ExportAnimationTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void frames_in_list_order_at_the_chosen_width();
  void the_caption_goes_into_the_frames();
  void the_view_exports_as_the_canvas_shows_it();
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

// Zoomed to 8:1 and moved, the export of the view holds, for every image, the part of its picture
// that the canvas shows there, enlarged pixels sharp, with the caption; the frame of the image
// shown is what the canvas shows.
void ExportAnimationTest::the_view_exports_as_the_canvas_shows_it() {
  ReviewFixture f;
  f.form.resize(700, 500);
  f.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f.form));
  for (int i = 0; i < 5; ++i) f.form.zoom_in_item->trigger();  // 2, 3, 4, 6, 8
  QCOMPARE(f.form.Image_canvas->zoom(), (tovra::Zoom{false, 8, 1}));
  f.form.Image_canvas->pan_by(QPoint(37, -21));
  const QRect region = f.form.animation_view_region();
  QCOMPARE(region, f.form.seen_canvas_rect());  // 960 x 640 reach beyond the canvas both ways
  const QString path = f.dir.filePath("view.gif");
  f.dialogs.number_answers << region.width();
  f.dialogs.save_answers << path;
  f.form.export_view_animation_item->trigger();
  QVERIFY(f.dialogs.messages.isEmpty());
  QCOMPARE(f.dialogs.number_requests.last().maximum, region.width());

  QImageReader reader(path);
  QCOMPARE(reader.imageCount(), 3);
  QList<QImage> frames;
  for (int i = 0; i < 3; ++i) {
    frames << reader.read().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(frames[i].size(), region.size());
    QCOMPARE(frames[i], f.form.view_frame(f.form.record_at(i), region, region.size()));
  }
  QVERIFY(frames[1] != frames[2]);  // the stars stand apart
  // The canvas shows c: below the caption and right of the corner with the zoom and the overview,
  // its frame is the canvas's picture, pixel for pixel within the one level by which rendering a
  // part of linear data may round otherwise than rendering the whole.
  const QImage canvas = f.form.Image_canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect compared = QRect(200, 40, region.width() - 200, region.height() - 40);
  int largest = 0;
  for (int y = compared.top(); y <= compared.bottom(); ++y)
    for (int x = compared.left(); x <= compared.right(); ++x) {
      const QRgb a = frames[2].pixel(x, y), b = canvas.pixel(region.topLeft() + QPoint(x, y));
      largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
    }
  QVERIFY2(largest <= 1, qPrintable(QString::number(largest)));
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
