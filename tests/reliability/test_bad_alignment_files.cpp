// Alignment files with extreme or damaged values: points at the integer range's ends, a count at
// the integer limit, and crop extents that would cut far larger than the pictures.  Each is read
// in bounded time and memory, or refused as damaged with the images before it kept; and the cuts
// themselves stay within their buffers wherever the point lies.

#include <QBuffer>
#include <QToolButton>
#include <QtTest>
#include <climits>

#include "alignment/alignment_geometry.h"
#include "codecs/picture_codec.h"
#include "imaging/picture.h"
#include "main/tovra_form.h"
#include "memory_peaks.h"
#include "pictures/pictures.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "widgets/image_list_box.h"

namespace {

QString write_text(const QString& path, const QByteArray& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
    qFatal("cannot write %s", qPrintable(path));
  return path;
}

QStringList list_names(const Ttovra_form& form) {
  QStringList names;
  for (int i = 0; i < form.image_list_box->count(); ++i) names << form.image_list_box->item(i)->text();
  return names;
}

// An alignment file for the pictures `names` in `folder`, every one marked with its point at
// (x, y), and the same crop extent on all four sides.
QString marked_set(const QString& folder, const QStringList& names, int extent, int x, int y) {
  QByteArray text = QString("[main]\ncount=%1\nleft=%2\nright=%2\ntop=%2\nbase=%2\npath=\n")
                        .arg(names.size())
                        .arg(extent)
                        .toUtf8();
  for (int i = 0; i < names.size(); ++i)
    text +=
        QString("[pic_%1]\nname=%2\naligned=1\nx=%3\ny=%4\n").arg(i + 1).arg(names[i]).arg(x).arg(y).toUtf8();
  return write_text(folder + "/set.tvr", text);
}

// A 4 x 4 picture with a distinct colour in every pixel, and its 16-bit grey twin whose sample
// at (x, y) is 1000 + 10 x + y.
QImage small_raster() {
  return gradient_picture(4, 4);
}

tovra::Picture small_data_picture() {
  QImage grey(4, 4, QImage::Format_Grayscale16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) reinterpret_cast<quint16*>(grey.scanLine(y))[x] = quint16(1000 + 10 * x + y);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  grey.save(&buffer, "PNG");
  return tovra::decode_picture(tovra::PictureKind::png, png);
}

}  // namespace

class BadAlignmentFilesTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

 private Q_SLOTS:
  void read_in_bounded_time_and_memory_data();
  void read_in_bounded_time_and_memory();
  void cuts_far_outside_their_picture_data();
  void cuts_far_outside_their_picture();
  void cuts_beyond_the_side_limit_are_refused();
};

void BadAlignmentFilesTest::read_in_bounded_time_and_memory_data() {
  QTest::addColumn<QString>("tvr");
  QTest::addColumn<QStringList>("names");  // the set after reading
  QTest::addColumn<QSize>("last_size");    // of the last picture read
  QTest::addColumn<QString>("reason");     // part of the message; empty when none is shown
  const QString fixtures = source_path("tests/reliability/fixtures/");
  // The point lies so far outside the 2 x 2 picture that its 2 x 2 cut is all black.
  QTest::newRow("points at the integer range's ends")
      << fixtures + "tvr_xy_extreme/set.tvr" << QStringList{"p.png"} << QSize(2, 2) << "";
  QTest::newRow("count at the integer limit over two sections")
      << fixtures + "tvr_count_loop/count_huge.tvr" << QStringList{"a.bmp", "b.png"} << QSize(40, 30) << "";
  QTest::newRow("a 40 x 30 picture cut to 5 x 50,000,000")
      << fixtures + "tvr_tall_cut/set.tvr" << QStringList{} << QSize() << "damaged";

  // Extents that would cut each of two 40 x 30 pictures to 16000 x 16000 (4 GB together), and
  // three 100 x 100 pictures to 16384 x 16384.
  const QString two = dir.filePath("two"), three = dir.filePath("three"), mixed = dir.filePath("mixed");
  for (const QString& folder : {two, three, mixed}) QDir().mkpath(folder);
  write_picture(two + "/a.bmp", 40, 30);
  write_picture(two + "/b.bmp", 40, 30);
  QTest::newRow("extents of 8000 on two 40 x 30 pictures")
      << marked_set(two, {"a.bmp", "b.bmp"}, 8000, 20, 15) << QStringList{} << QSize() << "damaged";
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) write_picture(three + "/" + name, 100, 100);
  QTest::newRow("extents of 8192 on three 100 x 100 pictures")
      << marked_set(three, {"a.bmp", "b.bmp", "c.bmp"}, 8192, 50, 50) << QStringList{} << QSize()
      << "damaged";
  // A cut larger than a small picture of the chain but within its largest one is a set whose
  // extents came from another chain: it is read, the small picture cut with black around it.
  write_picture(mixed + "/big.bmp", 100, 100);
  write_picture(mixed + "/small.bmp", 40, 30);
  QTest::newRow("a cut within the largest picture")
      << marked_set(mixed, {"big.bmp", "small.bmp"}, 50, 50, 50) << QStringList{"big.bmp", "small.bmp"}
      << QSize(100, 100) << "";
}

void BadAlignmentFilesTest::read_in_bounded_time_and_memory() {
  QFETCH(QString, tvr);
  QFETCH(QStringList, names);
  QFETCH(QSize, last_size);
  QFETCH(QString, reason);
  ScriptedDialogs dialogs;
  Ttovra_form form;
  dialogs.open_answers << QStringList{tvr};
  const MemoryPeaks before = memory_peaks();

  form.open_tva_button->click();
  form.finish_loading();

  const QString overrun = memory_overrun(before, memory_peaks());
  QVERIFY2(overrun.isEmpty(), qPrintable(overrun));
  QCOMPARE(list_names(form), names);
  if (reason.isEmpty()) {
    QCOMPARE(dialogs.messages.size(), 0);
    const tovra::Picture& last = *form.record_at(form.set.image_count - 1)->picture;
    QCOMPARE(QSize(last.width(), last.height()), last_size);
    if (names == QStringList{"p.png"}) QCOMPARE(qGray(last.raster().pixel(1, 1)), 0);
    return;
  }
  QCOMPARE(dialogs.messages.size(), 1);
  QVERIFY2(dialogs.messages[0].text.contains(tvr) && dialogs.messages[0].text.contains(reason),
           qPrintable(dialogs.messages[0].text));
  QCOMPARE(form.set.current_index, -1);
}

void BadAlignmentFilesTest::cuts_far_outside_their_picture_data() {
  QTest::addColumn<int>("left");
  QTest::addColumn<int>("top");
  QTest::addColumn<QPoint>("inside");  // the first cut pixel taken from the picture, or (-1, -1)
  QTest::newRow("both ends at the least integer") << INT_MIN << INT_MIN << QPoint(-1, -1);
  QTest::newRow("both ends at the greatest integer") << INT_MAX - 1 << INT_MAX - 1 << QPoint(-1, -1);
  QTest::newRow("left at the least integer") << INT_MIN << 0 << QPoint(-1, -1);
  QTest::newRow("top at the greatest integer") << 0 << INT_MAX << QPoint(-1, -1);
  QTest::newRow("overlapping the top left corner") << -1 << -1 << QPoint(1, 1);
}

void BadAlignmentFilesTest::cuts_far_outside_their_picture() {
  QFETCH(int, left);
  QFETCH(int, top);
  QFETCH(QPoint, inside);
  // A 3 x 2 cut whose top left corner is the picture's pixel (left, top).
  const EdgeRect source{left, top, int(std::min<qint64>(qint64(left) + 3, INT_MAX)),
                        int(std::min<qint64>(qint64(top) + 2, INT_MAX))};
  const QImage raster = cut_picture(small_raster(), source, {0, 0, 3, 2});
  tovra::Picture data = small_data_picture();
  data.cut_data(tovra::CutArea{left, top, 3, 2});
  QCOMPARE(raster.size(), QSize(3, 2));
  QCOMPARE(QSize(data.width(), data.height()), QSize(3, 2));
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 3; ++i) {
      const bool from_picture = inside.x() >= 0 && i >= inside.x() && j >= inside.y();
      const QRgb expected = from_picture ? small_raster().pixel(i + left, j + top) : qRgb(0, 0, 0);
      QCOMPARE(QColor(raster.pixel(i, j)), QColor(expected));
      const double value = data.data()->value(i, j);
      QCOMPARE(value, from_picture ? double(1000 + 10 * (i + left) + j + top) : 1000.0);
    }
  }
}

void BadAlignmentFilesTest::cuts_beyond_the_side_limit_are_refused() {
  // 5 x 50,000,000 pixels is within the pixel count but not within a side.
  QVERIFY_THROWS_EXCEPTION(tovra::PictureError,
                           cut_picture(small_raster(), {0, 0, 5, 50000000}, {0, 0, 5, 50000000}));
  tovra::Picture data = small_data_picture();
  QVERIFY_THROWS_EXCEPTION(tovra::PictureError, data.cut_data(tovra::CutArea{0, 0, 5, 50000000}));
}

QTEST_MAIN(BadAlignmentFilesTest)
#include "test_bad_alignment_files.moc"
