// JPEG decoded in part and reduced: a part holds exactly the pixels of the whole picture there,
// whatever the subsampling and wherever the part lies, and a reduced copy has the reduced size.

#include <QBuffer>
#include <QtTest>

#include "codecs/jpeg_decoder.h"
#include "codecs/jpeg_part_decoder.h"
#include "imaging/picture_limits.h"

namespace {

// A picture whose every pixel differs from its neighbours, saved as JPEG by Qt's writer (4:2:0
// colour, or grey), at a size that is no multiple of the JPEG blocks.
QByteArray jpeg_bytes(bool grey) {
  QImage picture(333, 251, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * x + y) % 256, (y * 11 + x / 3) % 256));
  if (grey) picture = picture.convertToFormat(QImage::Format_Grayscale8);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPG", 85);
  return bytes;
}

}  // namespace

class JpegPartsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void part_matches_the_whole_picture_data();
  void part_matches_the_whole_picture();
  void reduced_copy_has_the_reduced_size();
  void damaged_file_is_an_error();
};

void JpegPartsTest::part_matches_the_whole_picture_data() {
  QTest::addColumn<bool>("grey");
  QTest::addColumn<QRect>("part");
  for (const bool grey : {false, true}) {
    const char* kind = grey ? "grey" : "colour";
    QTest::addRow("%s, top left corner", kind) << grey << QRect(0, 0, 40, 30);
    QTest::addRow("%s, off the blocks inside", kind) << grey << QRect(101, 77, 95, 61);
    QTest::addRow("%s, bottom right edge", kind) << grey << QRect(290, 200, 43, 51);
    QTest::addRow("%s, beyond the edge", kind) << grey << QRect(300, 240, 100, 100);
    QTest::addRow("%s, one pixel", kind) << grey << QRect(170, 130, 1, 1);
    QTest::addRow("%s, whole", kind) << grey << QRect(0, 0, 333, 251);
  }
}

void JpegPartsTest::part_matches_the_whole_picture() {
  QFETCH(bool, grey);
  QFETCH(QRect, part);
  const QByteArray bytes = jpeg_bytes(grey);
  const QImage whole = tovra::decode_jpeg(bytes);
  const QImage decoded = tovra::decode_jpeg_part(bytes, part);
  QCOMPARE(decoded.format(), whole.format());
  QCOMPARE(decoded, whole.copy(part & whole.rect()));
}

void JpegPartsTest::reduced_copy_has_the_reduced_size() {
  const QByteArray bytes = jpeg_bytes(false);
  QCOMPARE(tovra::decode_jpeg(bytes, 2).size(), QSize(167, 126));
  QCOMPARE(tovra::decode_jpeg(bytes, 8).size(), QSize(42, 32));
  // Reduced, not cut: a smooth ramp from black on the left to red on the right keeps its ends.
  QImage ramp(320, 240, QImage::Format_RGB32);
  for (int x = 0; x < ramp.width(); ++x)
    for (int y = 0; y < ramp.height(); ++y) ramp.setPixel(x, y, qRgb(x * 255 / 319, 0, 0));
  QByteArray ramp_bytes;
  QBuffer buffer(&ramp_bytes);
  buffer.open(QIODevice::WriteOnly);
  ramp.save(&buffer, "JPG", 95);
  const QImage quarter = tovra::decode_jpeg(ramp_bytes, 4);
  QCOMPARE(quarter.size(), QSize(80, 60));
  QVERIFY(qRed(quarter.pixel(0, 30)) < 20);
  QVERIFY(qRed(quarter.pixel(79, 30)) > 235);
  QVERIFY(qAbs(qRed(quarter.pixel(40, 30)) - 129) < 12);
}

void JpegPartsTest::damaged_file_is_an_error() {
  QByteArray bytes = jpeg_bytes(false);
  QVERIFY_THROWS_EXCEPTION(tovra::PictureError, tovra::decode_jpeg_part(bytes.left(20), QRect(0, 0, 10, 10)));
  QVERIFY_THROWS_EXCEPTION(tovra::PictureError,
                           tovra::decode_jpeg_part("not a jpeg at all", QRect(0, 0, 10, 10)));
}

QTEST_GUILESS_MAIN(JpegPartsTest)
#include "test_jpeg_parts.moc"
