// The picture container without a window: kinds by extension, decoding, and the bytes kept for
// saving in the file's own format.

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include "codecs/picture_codec.h"
#include "imaging/picture.h"
#include "test_support.h"

using tovra::load_picture;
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
  void samples_stay_at_the_file_depth_data();
  void samples_stay_at_the_file_depth();
  void oversized_header_is_refused_data();
  void oversized_header_is_refused();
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
  QTest::newRow("png") << "b.png" << int(PictureKind::png);
  QTest::newRow("tif") << "b.TIF" << int(PictureKind::tiff);
  QTest::newRow("tiff") << "b.tiff" << int(PictureKind::tiff);
  QTest::newRow("fits") << "b.fits" << int(PictureKind::fits);
  QTest::newRow("fit") << "b.FIT" << int(PictureKind::fits);
  QTest::newRow("fts") << "b.fts" << int(PictureKind::fits);
  QTest::newRow("txt") << "b.txt" << int(PictureKind::none);
  QTest::newRow("dot in directory") << "/a.bmp/b" << int(PictureKind::none);
}

void PictureKindsTest::kind_by_extension() {
  QFETCH(QString, path);
  QFETCH(int, kind);
  QCOMPARE(int(tovra::picture_kind_for_path(path)), kind);
}

void PictureKindsTest::jpeg_keeps_its_bytes_bitmap_does_not() {
  const Picture jpeg = load_picture(write_picture(dir.filePath("x.jpg"), 33, 17));
  QCOMPARE(jpeg.kind(), PictureKind::jpeg);
  QCOMPARE(QSize(jpeg.width(), jpeg.height()), QSize(33, 17));
  QFile f(dir.filePath("x.jpg"));
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(jpeg.original(), f.readAll());

  const Picture bmp = load_picture(write_picture(dir.filePath("x.bmp"), 5, 4));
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
  const Picture picture = load_picture(cut.fileName());
  QCOMPARE(picture.width(), 200);
  QCOMPARE(picture.height(), 150);
  // What the file no longer holds is shown grey, not left as random memory.
  const QRgb missing = picture.raster().pixel(199, 149);
  QVERIFY2(
      qAbs(qRed(missing) - 128) <= 8 && qAbs(qGreen(missing) - 128) <= 8 && qAbs(qBlue(missing) - 128) <= 8,
      qPrintable(QString::number(missing, 16)));
}

// A small valid JPEG whose frame header is rewritten to announce `width` x `height`.
static QByteArray jpeg_announcing(int width, int height) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  gradient_picture(16, 16).save(&buffer, "JPEG");
  QByteArray bytes = buffer.data();
  for (int i = 2; i + 9 < bytes.size();) {
    const uchar marker = uchar(bytes[i + 1]);
    const int length = (uchar(bytes[i + 2]) << 8) | uchar(bytes[i + 3]);
    if (marker == 0xC0 || marker == 0xC2) {
      bytes[i + 5] = char(height >> 8), bytes[i + 6] = char(height & 0xff);
      bytes[i + 7] = char(width >> 8), bytes[i + 8] = char(width & 0xff);
      return bytes;
    }
    i += 2 + length;
  }
  return {};
}

void PictureKindsTest::oversized_header_is_refused_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("jpeg 65535 x 65535") << "huge.jpg" << jpeg_announcing(65535, 65535);
  QTest::newRow("jpeg 20000 x 20000") << "many.jpg" << jpeg_announcing(20000, 20000);
  // A bitmap header announcing 70000 x 10 pixels of 24 bits, with no pixel data behind it.
  QByteArray bmp("BM");
  auto le32 = [](QByteArray& b, qint32 v) {
    for (int k = 0; k < 4; ++k) b.append(char((v >> (8 * k)) & 0xff));
  };
  auto le16 = [](QByteArray& b, qint16 v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
  };
  le32(bmp, 54);
  le32(bmp, 0);
  le32(bmp, 54);
  le32(bmp, 40);
  le32(bmp, 70000);
  le32(bmp, 10);
  le16(bmp, 1);
  le16(bmp, 24);
  le32(bmp, 0);
  le32(bmp, 0);
  le32(bmp, 0);
  le32(bmp, 0);
  le32(bmp, 0);
  le32(bmp, 0);
  QTest::newRow("bmp 70000 wide") << "wide.bmp" << bmp;
}

void PictureKindsTest::oversized_header_is_refused() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  QVERIFY(!bytes.isEmpty());
  QFile f(dir.filePath(name));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  QString reason;
  try {
    load_picture(f.fileName());
  } catch (const tovra::PictureError& e) {
    reason = e.what();
  }
  QVERIFY2(reason.contains(name), qPrintable(reason));
  QVERIFY2(reason.contains("size") || reason.contains("dimension"), qPrintable(reason));
}

void PictureKindsTest::cut_picture_becomes_bitmap() {
  Picture picture = load_picture(write_picture(dir.filePath("y.jpg"), 20, 20));
  picture.assign_raster(QImage(5, 5, QImage::Format_RGB32));
  QCOMPARE(picture.kind(), PictureKind::bitmap);
  QVERIFY(picture.original().isEmpty());
  QCOMPARE(picture.width(), 5);
}

void PictureKindsTest::samples_stay_at_the_file_depth_data() {
  // What a picture holds for each kind of 8-bit file: one byte a pixel for grey, three for
  // colour, four with transparency, and the file's own bytes only where they are mapped.
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("written_format");
  QTest::addColumn<int>("held_format");
  QTest::addColumn<int>("bytes_per_pixel");
  const int grey = QImage::Format_Grayscale8, rgb = QImage::Format_RGB888, argb = QImage::Format_ARGB32;
  QTest::newRow("grey jpeg") << "grey.jpg" << grey << grey << 1;
  QTest::newRow("colour jpeg") << "colour.jpg" << int(QImage::Format_RGB32) << rgb << 3;
  QTest::newRow("grey png") << "grey.png" << grey << grey << 1;
  QTest::newRow("grey palette bmp") << "palette.bmp" << int(QImage::Format_Indexed8) << grey << 1;
  QTest::newRow("colour bmp") << "colour.bmp" << int(QImage::Format_RGB32) << rgb << 3;
  QTest::newRow("png with transparency") << "alpha.png" << argb << argb << 4;
}

void PictureKindsTest::samples_stay_at_the_file_depth() {
  QFETCH(QString, name);
  QFETCH(int, written_format);
  QFETCH(int, held_format);
  QFETCH(int, bytes_per_pixel);
  const int w = 64, h = 40;  // rows need no padding at any depth
  QImage image = gradient_picture(w, h).convertToFormat(QImage::Format(written_format));
  if (written_format == QImage::Format_Indexed8) {
    QList<QRgb> greys;
    for (int i = 0; i < 256; ++i) greys << qRgb(i, i, i);
    image = gradient_picture(w, h)
                .convertToFormat(QImage::Format_Grayscale8)
                .convertToFormat(QImage::Format_Indexed8, greys);
  }
  QVERIFY(image.save(dir.filePath(name)));
  const Picture picture = load_picture(dir.filePath(name));
  QCOMPARE(int(picture.raster().format()), held_format);
  QCOMPARE(picture.held_bytes(), qint64(w) * h * bytes_per_pixel);
  QCOMPARE(picture.raster().constBits(), picture.raster().constBits());  // no copy made on asking
}

QTEST_GUILESS_MAIN(PictureKindsTest)
#include "test_picture_kinds.moc"
