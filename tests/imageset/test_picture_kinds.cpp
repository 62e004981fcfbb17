// The picture container without a window: kinds by extension, decoding, and the bytes kept for
// saving in the file's own format.

#include <QTemporaryDir>
#include <QtTest>

#include "platform/picture.h"
#include "test_support.h"

using tovra::Picture;
using tovra::PictureKind;

class PictureKindsTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir;

 private Q_SLOTS:
  void kind_by_extension_data();
  void kind_by_extension();
  void jpeg_keeps_its_bytes_bitmap_does_not();
  void truncated_jpeg_still_loads();
  void cut_picture_becomes_bitmap();
};

void PictureKindsTest::kind_by_extension_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("kind");
  QTest::newRow("bmp") << "/a/b.bmp" << int(PictureKind::bitmap);
  QTest::newRow("BMP") << "/a/b.BMP" << int(PictureKind::bitmap);
  QTest::newRow("ico") << "b.ico" << int(PictureKind::icon);
  QTest::newRow("jpg") << "b.Jpg" << int(PictureKind::jpeg);
  QTest::newRow("jpeg") << "b.JPEG" << int(PictureKind::jpeg);
  QTest::newRow("emf") << "b.emf" << int(PictureKind::emf);
  QTest::newRow("wmf") << "b.WMF" << int(PictureKind::wmf);
  QTest::newRow("png") << "b.png" << int(PictureKind::none);
  QTest::newRow("dot in directory") << "/a.bmp/b" << int(PictureKind::none);
}

void PictureKindsTest::kind_by_extension() {
  QFETCH(QString, path);
  QFETCH(int, kind);
  QCOMPARE(int(tovra::picture_kind_for_path(path)), kind);
}

void PictureKindsTest::jpeg_keeps_its_bytes_bitmap_does_not() {
  const Picture jpeg = Picture::load_from_file(write_picture(dir.filePath("x.jpg"), 33, 17));
  QCOMPARE(jpeg.kind(), PictureKind::jpeg);
  QCOMPARE(QSize(jpeg.width(), jpeg.height()), QSize(33, 17));
  QFile f(dir.filePath("x.jpg"));
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(jpeg.original(), f.readAll());

  const Picture bmp = Picture::load_from_file(write_picture(dir.filePath("x.bmp"), 5, 4));
  QCOMPARE(bmp.kind(), PictureKind::bitmap);
  QVERIFY(bmp.original().isEmpty());
}

void PictureKindsTest::truncated_jpeg_still_loads() {
  // A camera file cut short is still shown: the decoder's warning is not a failure.
  QImage image = gradient_picture(200, 150);
  QVERIFY(image.save(dir.filePath("full.jpg"), "JPEG", 90));
  QFile full(dir.filePath("full.jpg"));
  QVERIFY(full.open(QIODevice::ReadOnly));
  const QByteArray bytes = full.readAll();
  QFile cut(dir.filePath("cut.jpg"));
  QVERIFY(cut.open(QIODevice::WriteOnly));
  cut.write(bytes.left(bytes.size() * 2 / 3));
  cut.close();
  const Picture picture = Picture::load_from_file(cut.fileName());
  QCOMPARE(picture.width(), 200);
  QCOMPARE(picture.height(), 150);
}

void PictureKindsTest::cut_picture_becomes_bitmap() {
  Picture picture = Picture::load_from_file(write_picture(dir.filePath("y.jpg"), 20, 20));
  picture.assign_raster(QImage(5, 5, QImage::Format_RGB32));
  QCOMPARE(picture.kind(), PictureKind::bitmap);
  QVERIFY(picture.original().isEmpty());
  QCOMPARE(picture.width(), 5);
}

QTEST_GUILESS_MAIN(PictureKindsTest)
#include "test_picture_kinds.moc"
