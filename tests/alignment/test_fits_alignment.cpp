// FITS pictures in an aligned set: the cut keeps the data, not only the shown rendering.

#include <QTemporaryDir>
#include <QtTest>

#include "fits_fixtures.h"
#include "imaging/picture_data.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "scripted_dialogs.h"

class FitsAlignmentTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aligned_fits_keep_their_values();
};

void FitsAlignmentTest::aligned_fits_keep_their_values() {
  QTemporaryDir dir;
  // Two 40 x 30 fields whose one star (value 5000 on a sky of 100) drifts from (20, 15) to (23, 13).
  auto field = [](int sx, int sy) {
    FitsImage image;
    image.bitpix = 16;
    image.bzero = 32768;
    image.width = 40;
    image.height = 30;
    image.value = [sx, sy](int x, int y) { return x == sx && y == sy ? 5000.0 : 100.0 + x; };
    return image;
  };
  write_fits(dir.filePath("a.fits"), field(20, 15));
  write_fits(dir.filePath("b.fits"), field(23, 13));
  QFile set(dir.filePath("s.tvr"));
  QVERIFY(set.open(QIODevice::WriteOnly));
  set.write("[main]\ncount=2\nleft=20\nright=17\ntop=13\nbase=15\npath=" + dir.path().toUtf8() +
            "/\n[pic_1]\nname=a.fits\naligned=1\nx=20\ny=15\nleft=0\ntop=0\n"
            "[pic_2]\nname=b.fits\naligned=1\nx=23\ny=13\nleft=0\ntop=0\n");
  set.close();

  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.read_file(set.fileName());
  form.finish_loading();
  QVERIFY(dialogs.messages.isEmpty());

  for (t_picture* record = form.set.first_picture; record; record = record->next) {
    const tovra::Picture& picture = *record->picture;
    QCOMPARE(picture.kind(), tovra::PictureKind::fits);
    QVERIFY(picture.data());
    QCOMPARE(QSize(picture.width(), picture.height()), QSize(37, 28));
    QCOMPARE(QSize(picture.data()->width, picture.data()->height), QSize(37, 28));
    // The star stands at (20, 13) in both cuts, with its value; the sky keeps its slope.
    QCOMPARE(picture.data()->value(20, 13), 5000.0);
    QCOMPARE(picture.data()->value(0, 0), 100.0 + (record->x - 20));
  }
}

QTEST_MAIN(FitsAlignmentTest)
#include "test_fits_alignment.moc"
