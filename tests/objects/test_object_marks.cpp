// Marking a moving object: the run and what it stores, the marks through Align and the alignment
// file, the track drawn over the frames, and the motion the canvas tells.

#include <QAction>
#include <QShortcut>
#include <QtTest>

#include "moving_object_set.h"
#include "objects/object_marks.h"
#include "pictures/pictures.h"
#include "widgets/image_canvas.h"

namespace {

QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_all(const QString& path, const QByteArray& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
    qFatal("cannot write %s", qPrintable(path));
}

QString save(MovingObjectSet& set) {
  const QString path = set.dir.filePath("set.tvr");
  set.dialogs.save_answers << path;
  set.form.write_buttonClick();
  return path;
}

// The points of the set as "x,y,left,top" per record, in list order, with the aligned chain.
QStringList points(const Ttovra_form& form) {
  QStringList text;
  for (int i = 0; i < form.set.image_count; ++i) {
    const t_picture* r = form.record_at(i);
    text << QString("%1,%2,%3,%4").arg(r->x).arg(r->y).arg(r->offset_left).arg(r->offset_top);
  }
  QString chain;
  for (const t_picture* r = form.set.first_aligned; r && chain.size() < 10; r = r->next_aligned)
    chain += r->name[0];
  return text << chain;
}

// Whether a pixel of the shown image's own mark colour lies on a ring around canvas point `at`.
bool ring_drawn_around(const QImage& canvas, QPointF at) {
  for (int degrees = 0; degrees < 360; degrees += 15) {
    const double a = qDegreesToRadians(double(degrees));
    const QColor c = canvas.pixelColor((at + QPointF(8 * std::cos(a), 8 * std::sin(a))).toPoint());
    if (c.red() > 200 && c.green() > 140 && c.blue() < 100) return true;
  }
  return false;
}

}  // namespace

class ObjectMarksTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void run_stores_marks_where_clicked_and_leaves_the_points_alone();
  void escape_or_the_command_ends_a_run_and_a_new_run_starts_afresh();
  void marks_follow_align_and_the_track_lies_over_the_frames();
  void marks_round_trip_through_the_alignment_file();
  void bad_mark_values_are_passed_by_data();
  void bad_mark_values_are_passed_by();
  void motion_text_data();
  void motion_text();
};

// Snap to star on: a click a pixel beside the object takes the object's centre.  A right click
// passes the second frame by.
void ObjectMarksTest::run_stores_marks_where_clicked_and_leaves_the_points_alone() {
  MovingObjectSet set;
  set.give_points("abc");
  set.form.set_snap_to_star(true);
  const QStringList before = points(set.form);

  set.form.mark_object_item->trigger();
  QVERIFY(set.form.mark_object_item->isChecked());
  QCOMPARE(set.form.set.current_index, 0);
  QCOMPARE(set.form.Image_canvas->cursor().shape(), Qt::BitmapCursor);
  set.click(Qt::LeftButton, set.canvas_at(MovingObjectSet::object(0) + QPointF(1, -1)));
  QCOMPARE(set.form.set.current_index, 1);
  set.click(Qt::RightButton, set.canvas_at(MovingObjectSet::object(1)));
  QCOMPARE(set.form.set.current_index, 2);
  set.click(Qt::LeftButton, set.canvas_at(MovingObjectSet::object(2) + QPointF(-1, 1)));

  QVERIFY(!set.form.objects.marking);
  QVERIFY(!set.form.mark_object_item->isChecked());
  QCOMPARE(set.form.Image_canvas->cursor().shape(), Qt::ArrowCursor);
  QCOMPARE(set.form.set.image_count, 3);  // a right click passes an image by and keeps it
  for (int k : {0, 2}) {
    const auto mark = set.form.record_at(k)->object_mark;
    QVERIFY2(mark && QLineF(*mark, MovingObjectSet::object(k)).length() < 0.05,
             qPrintable(QString::number(k)));
  }
  QVERIFY(!set.form.record_at(1)->object_mark);
  QCOMPARE(points(set.form), before);
  QVERIFY(set.form.record_at(0)->object_time.isValid());

  // Beside the picture a click marks nothing and the image stays offered.
  set.form.mark_object_item->trigger();
  set.click(Qt::LeftButton, {2, 2});
  QCOMPARE(set.form.set.current_index, 0);
  QVERIFY(!set.form.record_at(0)->object_mark);
}

void ObjectMarksTest::escape_or_the_command_ends_a_run_and_a_new_run_starts_afresh() {
  MovingObjectSet set;
  set.mark_every_object();
  QVERIFY(set.form.record_at(2)->object_mark);

  set.form.mark_object_item->trigger();
  set.click(Qt::LeftButton, set.canvas_at(MovingObjectSet::object(0)));
  Q_EMIT set.form.objects.stop_key->activated();
  QVERIFY(!set.form.objects.marking);
  QVERIFY(!set.form.objects.stop_key->isEnabled());
  QCOMPARE(set.form.record_at(0)->object_mark, std::optional(MovingObjectSet::object(0)));
  QVERIFY(!set.form.record_at(1)->object_mark && !set.form.record_at(2)->object_mark);
  const int shown = set.form.set.current_index;
  set.click(Qt::LeftButton, set.canvas_at(MovingObjectSet::object(shown)));
  QVERIFY(!set.form.record_at(shown)->object_mark);  // no run: a click marks nothing

  set.form.mark_object_item->trigger();
  set.form.mark_object_item->trigger();
  QVERIFY(!set.form.objects.marking);
  QVERIFY(!set.form.record_at(0)->object_mark);

  // Select alignment points takes the clicks over.
  set.form.mark_object_item->trigger();
  set.form.select_align_points_item->trigger();
  QVERIFY(!set.form.objects.marking);
  set.click(Qt::LeftButton, set.canvas_at(MovingObjectSet::object(0)));
  QVERIFY(!set.form.record_at(0)->object_mark);
  QCOMPARE(set.form.set.first_aligned, set.form.record_at(0));
}

// Marked on the frames as loaded, then aligned: each cut shows its own mark on its object, and the
// marks of the other frames where their objects stood against the stars.
void ObjectMarksTest::marks_follow_align_and_the_track_lies_over_the_frames() {
  MovingObjectSet set;
  set.give_points("abc");
  set.mark_every_object();
  // Before the cut, through the points: frame a's object stands 50 px right of and 30 px below
  // the star, wherever the star is in frame c.
  const std::vector<tovra::ObjectMark> uncut = set.form.object_track(set.form.record_at(2));
  QCOMPARE(uncut.size(), size_t(3));
  QCOMPARE(uncut[0].position, MovingObjectSet::star(2) + QPointF(50, 30));

  set.form.align_buttonClick();
  for (int k = 0; k < MovingObjectSet::frames; ++k) {
    const t_picture* record = set.form.record_at(k);
    set.form.set.current_index = k;
    set.form.show_image();
    const QPointF mark = *shown_mark(*record);
    QCOMPARE(mark, set.form.view_anchor(record).value() + QPointF(50 - 10 * k, 30));
    QVERIFY(qGray(set.form.Image_canvas->picture().pixel(mark.toPoint())) > 200);  // on the object
    const QImage canvas = set.form.Image_canvas->grab().toImage();
    QVERIFY(ring_drawn_around(canvas, tovra::picture_to_canvas(set.form.Image_canvas->view(), mark)));
    const std::vector<tovra::ObjectMark> track = set.form.object_track(record);
    QCOMPARE(track.size(), size_t(3));
    for (int j = 0; j < MovingObjectSet::frames; ++j)
      QCOMPARE(track[j].position, *shown_mark(*set.form.record_at(j)));
  }

  // A point taken anew on a cut leaves the mark on its object.
  const QPointF before = *shown_mark(*set.form.record_at(0));
  set.form.chain_buttonClick();
  set.click(Qt::LeftButton, {10, 10});
  QVERIFY(!set.form.record_at(0)->point_in_cut);
  QCOMPARE(*shown_mark(*set.form.record_at(0)), before);
}

// Marked after Align on two cuts and an uncut frame; saved; read into a new window.
void ObjectMarksTest::marks_round_trip_through_the_alignment_file() {
  MovingObjectSet set;
  set.give_points("ab");
  set.form.align_buttonClick();
  set.mark_every_object();
  const QString path = save(set);
  const QString text = QString::fromUtf8(read_all(path));
  // In the pixels of x and y: the pixel under the mark plus the offsets when aligned.
  QVERIFY2(text.contains("[pic_1]\nname=a.fits\naligned=1\nx=244\ny=202\nleft=184\ntop=152\n"
                         "object_x=294\nobject_y=232\n"),
           qPrintable(text));
  QVERIFY2(text.contains("[pic_3]\nname=c.fits\naligned=0\nobject_x=76\nobject_y=72\n"), qPrintable(text));

  MovingObjectSet reread;
  reread.form.open_alignment_file(path);
  reread.form.finish_loading();
  QCOMPARE(reread.dialogs.messages.size(), 0);
  QCOMPARE(points(reread.form), points(set.form));
  for (int k = 0; k < MovingObjectSet::frames; ++k) {
    const t_picture* before = set.form.record_at(k);
    const t_picture* after = reread.form.record_at(k);
    QCOMPARE(after->object_mark, before->object_mark);
    QCOMPARE(shown_mark(*after), shown_mark(*before));
    QCOMPARE(after->object_time, before->object_time);
    QVERIFY(after->object_time.isValid());
  }

  // Without the keys the file reads as it always has.
  QString plain = text;
  plain.remove(QRegularExpression("object_[xy]=[^\n]*\n"));
  write_all(path, plain.toUtf8());
  MovingObjectSet unmarked;
  unmarked.form.open_alignment_file(path);
  unmarked.form.finish_loading();
  QCOMPARE(points(unmarked.form), points(set.form));
  for (int k = 0; k < MovingObjectSet::frames; ++k) QVERIFY(!unmarked.form.record_at(k)->object_mark);
}

void ObjectMarksTest::bad_mark_values_are_passed_by_data() {
  QTest::addColumn<QString>("keys");
  QTest::addColumn<std::optional<QPointF>>("mark");
  const std::optional<QPointF> none;
  QTest::newRow("good") << "object_x=110.25\nobject_y= 80.5\n" << std::optional(QPointF(110.75, 81));
  QTest::newRow("not a number") << "object_x=left\nobject_y=80\n" << none;
  QTest::newRow("one missing") << "object_x=110\n" << none;
  QTest::newRow("empty") << "object_x=\nobject_y=80\n" << none;
  QTest::newRow("nan") << "object_x=nan\nobject_y=80\n" << none;
  QTest::newRow("inf") << "object_x=110\nobject_y=inf\n" << none;
  QTest::newRow("left of the picture") << "object_x=-0.6\nobject_y=80\n" << none;
  QTest::newRow("at the right edge") << "object_x=159.5\nobject_y=80\n" << none;
  QTest::newRow("last pixel") << "object_x=159.49\nobject_y=119.49\n"
                              << std::optional(QPointF(159.99, 119.99));
  QTest::newRow("below the picture") << "object_x=10\nobject_y=120\n" << none;
}

void ObjectMarksTest::bad_mark_values_are_passed_by() {
  QFETCH(QString, keys);
  QFETCH(std::optional<QPointF>, mark);
  MovingObjectSet set;
  const QString path = set.dir.filePath("bad.tvr");
  write_all(path, ("[main]\ncount=2\npath=" + set.dir.path() + "/\n[pic_1]\nname=a.fits\naligned=0\n" + keys +
                   "[pic_2]\nname=b.fits\naligned=0\nobject_x=5\nobject_y=6\n")
                      .toUtf8());
  set.form.open_alignment_file(path);
  set.form.finish_loading();
  QCOMPARE(set.dialogs.messages.size(), 0);
  QCOMPARE(set.form.set.image_count, 2);
  const auto read = set.form.record_at(0)->object_mark;
  QCOMPARE(read.has_value(), mark.has_value());
  if (mark) QVERIFY(QLineF(*read, *mark).length() < 1e-9);
  QCOMPARE(set.form.record_at(1)->object_mark, std::optional(QPointF(5.5, 6.5)));
}

// Marked after Align: a cut JPEG no longer holds its EXIF block, and its time comes from its file.
void ObjectMarksTest::motion_text_data() {
  QTest::addColumn<FrameFiles>("files");
  QTest::addColumn<QString>("text");
  QTest::newRow("FITS with DATE-OBS") << FrameFiles::fits_timed << "20.0 px/h  PA 90.0\u00b0";
  QTest::newRow("JPEG with EXIF") << FrameFiles::jpeg_timed << "20.0 px/h  PA 90.0\u00b0";
  QTest::newRow("no times") << FrameFiles::fits_untimed << "3 marks, no exposure times";
}

void ObjectMarksTest::motion_text() {
  QFETCH(FrameFiles, files);
  QFETCH(QString, text);
  MovingObjectSet set(files);
  set.give_points("abc");
  set.form.align_buttonClick();
  QCOMPARE(set.form.object_text(set.form.record_at(0)), QStringList());
  set.mark_every_object();
  for (int k = 0; k < MovingObjectSet::frames; ++k)
    QCOMPARE(set.form.object_text(set.form.record_at(k)), QStringList{text});
}

QTEST_MAIN(ObjectMarksTest)
#include "test_object_marks.moc"
