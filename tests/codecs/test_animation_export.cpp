// The blink exported as an animated GIF, read back with Qt's GIF reader: one frame per picture,
// the playback interval as delay, the chosen width, and Cancel leaving no file.

#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include "codecs/animation_export.h"
#include "codecs/gif_animation_writer.h"

using namespace tovra;

namespace {

// Frame `i`: a grey level of its own, with a white square that moves one step each frame.
QImage frame(int i, QSize size = QSize(120, 80)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(qRgb(20 * i, 20 * i, 20 * i));
  for (int y = 20; y < 40; ++y)
    for (int x = 10 + 20 * i; x < 30 + 20 * i && x < size.width(); ++x)
      image.setPixel(x, y, qRgb(255, 255, 255));
  return image;
}

}  // namespace

class AnimationExportTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void frames_read_back_data();
  void frames_read_back();
  void cancel_leaves_no_file();
  void nothing_to_export();
};

void AnimationExportTest::frames_read_back_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<QSize>("size");
  QTest::newRow("own size") << 0 << QSize(120, 80);
  QTest::newRow("down to 60") << 60 << QSize(60, 40);
  QTest::newRow("down to 50, height rounded") << 50 << QSize(50, 33);
  QTest::newRow("no larger than the pictures") << 400 << QSize(120, 80);
}

void AnimationExportTest::frames_read_back() {
  QFETCH(int, width);
  QFETCH(QSize, size);
  QTemporaryDir dir;
  const QString path = dir.filePath("blink.gif");
  QList<QPair<int, int>> reported;
  const bool written = export_animation(
      path, 4, [](int i) { return frame(i); }, AnimationOptions{250, width, true},
      [&](int done, int count) {
        reported.append({done, count});
        return true;
      });
  QVERIFY(written);
  QCOMPARE(reported, (QList<QPair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

  QImageReader reader(path);
  QCOMPARE(reader.imageCount(), 4);
  QCOMPARE(reader.loopCount(), -1);
  for (int i = 0; i < 4; ++i) {
    const QImage shown = reader.read();
    QVERIFY2(!shown.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(shown.size(), size);
    QCOMPARE(reader.nextImageDelay(), 250);
    // Each frame is its own picture: its background grey and where its square is.
    QCOMPARE(qGray(shown.pixel(size.width() - 1, size.height() - 1)), 20 * i);
    const QPoint square(double(20 + 20 * i) * size.width() / 120, double(30) * size.height() / 80);
    QCOMPARE(qGray(shown.pixel(square)), 255);
  }
}

void AnimationExportTest::cancel_leaves_no_file() {
  QTemporaryDir dir;
  int asked = 0;
  const bool written = export_animation(
      dir.filePath("blink.gif"), 10,
      [&](int i) {
        ++asked;
        return frame(i);
      },
      AnimationOptions{}, [](int done, int) { return done < 3; });
  QVERIFY(!written);
  QCOMPARE(asked, 3);
  QVERIFY(QDir(dir.path()).isEmpty());
}

void AnimationExportTest::nothing_to_export() {
  QTemporaryDir dir;
  const QString path = dir.filePath("blink.gif");
  QVERIFY_THROWS_EXCEPTION(GifWriteError, export_animation(path, 0, [](int i) { return frame(i); }, {}));
  QVERIFY_THROWS_EXCEPTION(GifWriteError, export_animation(path, 2, [](int) { return QImage(); }, {}));
  QVERIFY(QDir(dir.path()).isEmpty());
}

QTEST_GUILESS_MAIN(AnimationExportTest)
#include "test_animation_export.moc"
