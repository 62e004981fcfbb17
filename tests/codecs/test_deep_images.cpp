// PNG and TIFF pictures of 16 bits a channel: their data, their stretch, and a cut written back
// at 16 bits.  Pictures of 8 bits a channel are shown as they are.

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include "codecs/deep_images.h"
#include "codecs/picture_codec.h"
#include "codecs/picture_writer.h"
#include "imaging/picture.h"

using tovra::load_picture;
using tovra::Picture;
using tovra::PictureKind;

namespace {

quint16 level(int x, int y) {
  return quint16(x == 0 && y == 0 ? 60000 : 2000 + (x * 7 + y * 13) % 11 * 4);
}

QImage deep_picture(QImage::Format format, int w, int h) {
  QImage image(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const quint16 v = level(x, y);
      if (format == QImage::Format_Grayscale16)
        reinterpret_cast<quint16*>(image.scanLine(y))[x] = v;
      else
        image.setPixelColor(x, y, QColor::fromRgba64(v, quint16(v / 2), quint16(v / 4), 65535));
    }
  return image;
}

}  // namespace

class DeepImagesTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir;

 private Q_SLOTS:
  void sixteen_bits_kept_through_a_cut_data();
  void sixteen_bits_kept_through_a_cut();
  void eight_bits_shown_as_they_are();
};

void DeepImagesTest::sixteen_bits_kept_through_a_cut_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("format");
  QTest::addColumn<int>("kind");
  QTest::newRow("grey png") << "grey.png" << int(QImage::Format_Grayscale16) << int(PictureKind::png);
  QTest::newRow("colour png") << "colour.png" << int(QImage::Format_RGBA64) << int(PictureKind::png);
  QTest::newRow("grey tiff") << "grey.tif" << int(QImage::Format_Grayscale16) << int(PictureKind::tiff);
  QTest::newRow("colour tiff") << "colour.tiff" << int(QImage::Format_RGBX64) << int(PictureKind::tiff);
}

void DeepImagesTest::sixteen_bits_kept_through_a_cut() {
  QFETCH(QString, name);
  QFETCH(int, format);
  QFETCH(int, kind);
  const QString path = dir.filePath(name);
  QVERIFY(deep_picture(QImage::Format(format), 30, 20).save(path));
  Picture picture = load_picture(path);
  QCOMPARE(int(picture.kind()), kind);
  QVERIFY(picture.data());
  QCOMPARE(picture.data()->value(5, 7), double(level(5, 7)));
  // The bright pixel is white and the dim sky (at its middle level here) is lifted from black by
  // the stretch.
  QCOMPARE(qRed(picture.raster().pixel(0, 0)), 255);
  QVERIFY(qGray(picture.raster().pixel(5, 7)) > 20);

  picture.cut_data(QRect(3, 2, 10, 8));
  const QString exported = dir.filePath("cut-1." + QFileInfo(name).suffix());
  tovra::save_picture(picture, exported);
  const QImage written = QImageReader(exported).read();
  QCOMPARE(written.size(), QSize(10, 8));
  QVERIFY2(written.depth() >= 16 * (format == QImage::Format_Grayscale16 ? 1 : 4),
           qPrintable(QString::number(written.format())));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) QCOMPARE(written.pixelColor(x, y).rgba64().red(), level(x + 3, y + 2));
}

void DeepImagesTest::eight_bits_shown_as_they_are() {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(qRgb(10, 20, 30));
  const QString path = dir.filePath("plain.png");
  QVERIFY(image.save(path));
  const Picture picture = load_picture(path);
  QCOMPARE(picture.kind(), PictureKind::png);
  QVERIFY(!picture.data());
  QCOMPARE(picture.raster().pixel(3, 3), qRgb(10, 20, 30));
}

QTEST_GUILESS_MAIN(DeepImagesTest)
#include "test_deep_images.moc"
