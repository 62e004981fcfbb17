// JPEG decoded in part and reduced: a part holds exactly the pixels of the whole picture there,
// whatever the subsampling and wherever the part lies, and a picture decoded straight into its
// reduction holds exactly the block means of the whole picture.

#include <QBuffer>
#include <QtTest>

#include "codecs/jpeg_decoder.h"
#include "codecs/jpeg_part_decoder.h"
#include "imaging/area_scaling.h"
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
  void reduced_decode_matches_the_whole_picture_reduced_data();
  void reduced_decode_matches_the_whole_picture_reduced();
  void block_reduction_is_the_rounded_block_mean();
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

void JpegPartsTest::reduced_decode_matches_the_whole_picture_reduced_data() {
  QTest::addColumn<bool>("grey");
  QTest::addColumn<int>("reduction");
  QTest::addColumn<QSize>("size");
  for (const bool grey : {false, true}) {
    const char* kind = grey ? "grey" : "colour";
    QTest::addRow("%s by 2", kind) << grey << 2 << QSize(167, 126);
    QTest::addRow("%s by 4", kind) << grey << 4 << QSize(84, 63);
    QTest::addRow("%s by 8", kind) << grey << 8 << QSize(42, 32);
  }
}

void JpegPartsTest::reduced_decode_matches_the_whole_picture_reduced() {
  QFETCH(bool, grey);
  QFETCH(int, reduction);
  QFETCH(QSize, size);
  const QByteArray bytes = jpeg_bytes(grey);
  const QImage reduced = tovra::decode_jpeg_reduced(bytes, reduction);
  QCOMPARE(reduced.size(), size);
  QCOMPARE(reduced.format(), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  QCOMPARE(reduced, tovra::box_reduced(tovra::decode_jpeg(bytes), reduction));
  QVERIFY_THROWS_EXCEPTION(tovra::PictureError, tovra::decode_jpeg_reduced(bytes.left(20), reduction));
}

void JpegPartsTest::block_reduction_is_the_rounded_block_mean() {
  // 5 x 3 grey by blocks of 2: whole blocks of four, a right column of two, a bottom row of two
  // and a corner of one.
  QImage grey(5, 3, QImage::Format_Grayscale8);
  const uchar values[3][5] = {{0, 1, 10, 20, 7}, {2, 4, 30, 41, 9}, {100, 200, 50, 51, 255}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) grey.scanLine(y)[x] = values[y][x];
  const QImage reduced = tovra::box_reduced(grey, 2);
  QCOMPARE(reduced.size(), QSize(3, 2));
  const uchar expected[2][3] = {{2, 25, 8}, {150, 51, 255}};  // 7/4 -> 2, 101/4 -> 25, 16/2, ...
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) QCOMPARE(int(reduced.constScanLine(y)[x]), int(expected[y][x]));
  // Colour keeps its channels apart.
  QImage colour(2, 2, QImage::Format_RGB888);
  colour.fill(qRgb(10, 20, 30));
  colour.setPixel(1, 1, qRgb(14, 0, 255));
  QCOMPARE(tovra::box_reduced(colour, 2).pixel(0, 0), qRgb(11, 15, 86));
}

void JpegPartsTest::damaged_file_is_an_error() {
  QByteArray bytes = jpeg_bytes(false);
  QVERIFY_THROWS_EXCEPTION(tovra::PictureError, tovra::decode_jpeg_part(bytes.left(20), QRect(0, 0, 10, 10)));
  QVERIFY_THROWS_EXCEPTION(tovra::PictureError,
                           tovra::decode_jpeg_part("not a jpeg at all", QRect(0, 0, 10, 10)));
}

QTEST_GUILESS_MAIN(JpegPartsTest)
#include "test_jpeg_parts.moc"
