// The animated GIF writer, checked by reading its files back with Qt's GIF reader.

#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <array>
#include <cmath>

#include "codecs/gif_animation_writer.h"
#include "test_support.h"

using tovra::GifAnimationWriter;
using tovra::GifWriteError;

namespace {

const QSize screen(64, 48);

// Many grey levels, each row a different run of them.
QImage grey_frame() {
  QImage image(screen, QImage::Format_Grayscale8);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.scanLine(y)[x] = uchar((x * 7 + y * 13) % 256);
  }
  return image;
}

// A smooth colour gradient of several thousand colours, more than a palette holds.
QImage colour_frame() {
  QImage image(screen, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      image.setPixel(x, y, qRgb(x * 255 / (screen.width() - 1), y * 255 / (screen.height() - 1), 96));
    }
  }
  return image;
}

// Three colours in stripes, which a palette holds exactly.
QImage few_colour_frame() {
  QImage image(screen, QImage::Format_RGB32);
  const QRgb colours[] = {qRgb(200, 30, 40), qRgb(10, 220, 90), qRgb(250, 250, 5)};
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, colours[(x / 5 + y / 3) % 3]);
  }
  return image;
}

// The largest and the mean difference of any channel between two pictures of one size.
std::pair<int, double> channel_difference(const QImage& a, const QImage& b) {
  int largest = 0;
  double total = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
        largest = std::max(largest, std::abs(d));
        total += std::abs(d);
      }
    }
  }
  return {largest, total / (3.0 * a.width() * a.height())};
}

// A night sky as the blink shows it: every grey level from 0 to 255 in a ramp, most pixels near the
// sky's grey, with an object's mark (a red ring, drawn smooth, so with many blended colours) and a
// green line over it.
QImage marked_sky() {
  QImage image(256, 96, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int grey = y < 16 ? x : 40 + (x * 3 + y) % 9;  // a ramp, then a sky of nine greys
      image.setPixel(x, y, qRgb(grey, grey, grey));
    }
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(255, 40, 40), 2));
  painter.drawEllipse(QPointF(120, 56), 14, 14);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor(0, 255, 0), 1));
  painter.drawLine(10, 90, 200, 90);
  return image;
}

// Frame `frame` of the GIF at `path`, as RGB32.
QImage frame_of(const QString& path, int frame) {
  QImageReader reader(path);
  reader.jumpToImage(frame);
  QImage image;
  for (int i = 0; i <= frame; ++i) image = reader.read();
  return image.convertToFormat(QImage::Format_RGB32);
}

// How far the means of `a` and `b` over blocks of `side` pixels lie apart, in any channel: what the
// eye sees of a gradient, where bands show and a fine grain does not.  The largest is taken over
// the blocks at least `margin` pixels inside the picture (a palette cannot reach the gradient's
// extreme corners), the mean over all.
struct BlockDifference {
  int largest_inside = 0;
  double mean = 0;
};

BlockDifference block_difference(const QImage& a, const QImage& b, int side, int margin) {
  BlockDifference result;
  int count = 0;
  for (int by = 0; by + side <= a.height(); by += side)
    for (int bx = 0; bx + side <= a.width(); bx += side) {
      std::array<double, 3> sum{};
      for (int y = by; y < by + side; ++y)
        for (int x = bx; x < bx + side; ++x) {
          const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
          sum[0] += qRed(p) - qRed(q), sum[1] += qGreen(p) - qGreen(q), sum[2] += qBlue(p) - qBlue(q);
        }
      const bool inside =
          bx >= margin && by >= margin && bx + side <= a.width() - margin && by + side <= a.height() - margin;
      for (const double s : sum) {
        const double off = std::abs(s) / (side * side);
        result.mean += off, ++count;
        if (inside) result.largest_inside = std::max(result.largest_inside, int(std::lround(off)));
      }
    }
  result.mean /= std::max(count, 1);
  return result;
}

QStringList files_in(const QTemporaryDir& dir) {
  return QDir(dir.path()).entryList(QDir::Files);
}

}  // namespace

class GifAnimationWriterTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void frames_read_back();
  void grey_pictures_keep_their_greys_beside_coloured_marks();
  void colour_gradients_show_no_bands();
  void timing_and_repetition_data();
  void timing_and_repetition();
  void other_size_is_fitted_and_centred();
  void missing_folder_fails_with_clear_message();
  void failed_or_abandoned_export_leaves_no_file();
  void full_disk_keeps_the_old_file();
};

void GifAnimationWriterTest::frames_read_back() {
  QTemporaryDir dir;
  const QString path = dir.filePath("blink.gif");
  GifAnimationWriter writer(path, screen, 100);
  writer.add_frame(grey_frame());
  writer.add_frame(colour_frame());
  writer.add_frame(few_colour_frame());
  QVERIFY(!QFile::exists(path));
  writer.finish();
  QCOMPARE(files_in(dir), QStringList{"blink.gif"});

  QImageReader reader(path);
  QCOMPARE(reader.format(), QByteArray("gif"));
  QCOMPARE(reader.imageCount(), 3);
  QCOMPARE(reader.loopCount(), -1);  // forever
  QList<QImage> frames;
  for (int i = 0; i < 3; ++i) {
    frames.append(reader.read().convertToFormat(QImage::Format_RGB32));
    QVERIFY2(!frames.last().isNull(), qPrintable(reader.errorString()));
    QCOMPARE(frames.last().size(), screen);
    QCOMPARE(reader.nextImageDelay(), 100);
  }
  QCOMPARE(frames[0], grey_frame().convertToFormat(QImage::Format_RGB32));
  // giflib's median cut alone gives a mean of 5.5 here; the dithering's grain adds a little pixel
  // by pixel (what it gives back is checked in colour_gradients_show_no_bands).
  const auto [largest, mean] = channel_difference(frames[1], colour_frame());
  QVERIFY2(mean < 4.5 && largest <= 40, qPrintable(QString("mean %1, largest %2").arg(mean).arg(largest)));
  QCOMPARE(frames[2], few_colour_frame());
}

// The marks take entries of their own: the sky's greys stay exact, the few of the ramp that share
// an entry move by one level at most, and the marks keep their colours.
void GifAnimationWriterTest::grey_pictures_keep_their_greys_beside_coloured_marks() {
  QTemporaryDir dir;
  const QString path = dir.filePath("marked.gif");
  const QImage source = marked_sky();
  GifAnimationWriter writer(path, source.size(), 100);
  writer.add_frame(source);
  writer.finish();
  const QImage back = frame_of(path, 0);
  int shifted = 0;
  const auto grey = [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); };
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) {
      const QRgb p = source.pixel(x, y), q = back.pixel(x, y);
      if (!grey(p)) {
        // A mark stays a colour near its own; where it is clearly coloured, never a grey.
        const bool strong =
            std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 60;
        const int off = std::max(
            {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        QVERIFY2((!strong || !grey(q)) && off <= 48,
                 qPrintable(QString("mark (%1, %2) off by %3").arg(x).arg(y).arg(off)));
        continue;
      }
      QVERIFY2(grey(q), qPrintable(QString("(%1, %2)").arg(x).arg(y)));
      const int off = std::abs(qRed(q) - qRed(p));
      QVERIFY2(off <= 1, qPrintable(QString("(%1, %2) off by %3").arg(x).arg(y).arg(off)));
      if (off) {
        ++shifted;
        QVERIFY2(y < 16, qPrintable(QString("sky pixel (%1, %2) moved").arg(x).arg(y)));
      }
    }
  QVERIFY2(shifted <= 16 * 32, qPrintable(QString::number(shifted)));
  QCOMPARE(back.pixel(10, 90), qRgb(0, 255, 0));
  QCOMPARE(back.pixel(200, 90), qRgb(0, 255, 0));
}

// A smooth colour gradient keeps its course: averaged over blocks of 4 x 4 pixels the GIF follows
// the picture closely, where the same palette without dithering steps in bands (a largest block
// difference of 17 levels inside and a mean of 2.8).  The grain of the dithering stays small
// pixel by pixel.
void GifAnimationWriterTest::colour_gradients_show_no_bands() {
  QTemporaryDir dir;
  const QString path = dir.filePath("gradient.gif");
  QImage source(256, 128, QImage::Format_RGB32);
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) source.setPixel(x, y, qRgb(x, 40 + y, 200 - x / 2 + y / 4));
  GifAnimationWriter writer(path, source.size(), 100);
  writer.add_frame(source);
  writer.finish();
  const QImage back = frame_of(path, 0);
  const BlockDifference blocks = block_difference(back, source, 4, 24);
  QVERIFY2(blocks.largest_inside <= 8 && blocks.mean < 1.5,
           qPrintable(QString("largest %1, mean %2").arg(blocks.largest_inside).arg(blocks.mean)));
  const auto [largest, mean] = channel_difference(back, source);
  QVERIFY2(largest <= 32 && mean < 6, qPrintable(QString("mean %1, largest %2").arg(mean).arg(largest)));
}

void GifAnimationWriterTest::timing_and_repetition_data() {
  QTest::addColumn<int>("delay_ms");
  QTest::addColumn<bool>("loop");
  QTest::addColumn<int>("shown_delay_ms");
  QTest::addColumn<int>("loop_count");
  QTest::newRow("zero is raised to 20 ms") << 0 << true << 20 << -1;
  QTest::newRow("14 ms is raised to 20 ms") << 14 << true << 20 << -1;
  QTest::newRow("24 ms rounds down") << 24 << true << 20 << -1;
  QTest::newRow("25 ms rounds up") << 25 << true << 30 << -1;
  QTest::newRow("104 ms rounds down") << 104 << true << 100 << -1;
  QTest::newRow("longest delay") << 1000000 << true << 655350 << -1;
  QTest::newRow("played once") << 500 << false << 500 << 0;
}

void GifAnimationWriterTest::timing_and_repetition() {
  QFETCH(int, delay_ms);
  QFETCH(bool, loop);
  QFETCH(int, shown_delay_ms);
  QFETCH(int, loop_count);
  QTemporaryDir dir;
  const QString path = dir.filePath("a.gif");
  GifAnimationWriter writer(path, QSize(4, 4), delay_ms, loop);
  writer.add_frame(grey_frame().copy(0, 0, 4, 4));
  writer.add_frame(grey_frame().copy(4, 4, 4, 4));
  writer.finish();
  QImageReader reader(path);
  QCOMPARE(reader.loopCount(), loop_count);
  for (int i = 0; i < 2; ++i) {
    QVERIFY(!reader.read().isNull());
    QCOMPARE(reader.nextImageDelay(), shown_delay_ms);
  }
}

void GifAnimationWriterTest::other_size_is_fitted_and_centred() {
  QTemporaryDir dir;
  const QString path = dir.filePath("a.gif");
  QImage wide(20, 10, QImage::Format_RGB32);
  wide.fill(Qt::white);
  GifAnimationWriter writer(path, QSize(40, 40), 100);
  writer.add_frame(wide);
  writer.finish();
  const QImage shown = QImage(path).convertToFormat(QImage::Format_RGB32);
  QCOMPARE(shown.size(), QSize(40, 40));
  // Scaled to 40 x 20 and centred: rows 10 to 29 white, black above and below.
  for (const int x : {0, 20, 39}) {
    QCOMPARE(shown.pixel(x, 9), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(x, 10), qRgb(255, 255, 255));
    QCOMPARE(shown.pixel(x, 29), qRgb(255, 255, 255));
    QCOMPARE(shown.pixel(x, 30), qRgb(0, 0, 0));
  }
}

void GifAnimationWriterTest::missing_folder_fails_with_clear_message() {
  QTemporaryDir dir;
  const QString path = dir.filePath("missing/blink.gif");
  try {
    GifAnimationWriter writer(path, screen, 100);
    QFAIL("a writer into a missing folder was created");
  } catch (const GifWriteError& e) {
    const QString message = QString::fromStdString(e.what());
    QVERIFY2(message.startsWith("Cannot write \"" + path + "\": ") && message.size() > path.size() + 20,
             qPrintable(message));
  }
  QVERIFY(QDir(dir.path()).isEmpty());
}

void GifAnimationWriterTest::failed_or_abandoned_export_leaves_no_file() {
  QTemporaryDir dir;
  const QString path = dir.filePath("a.gif");
  {
    GifAnimationWriter writer(path, screen, 100);
    writer.add_frame(grey_frame());
  }
  QVERIFY(files_in(dir).isEmpty());

  GifAnimationWriter empty(path, screen, 100);
  QVERIFY_THROWS_EXCEPTION(GifWriteError, empty.finish());
  QVERIFY(files_in(dir).isEmpty());

  QVERIFY_THROWS_EXCEPTION(GifWriteError, GifAnimationWriter(path, QSize(0, 10), 100));
  QVERIFY(files_in(dir).isEmpty());

  // A disk that fills up during the export.
  {
    FileSizeLimit limit(4000);
    GifAnimationWriter writer(path, screen, 100);
    QVERIFY_THROWS_EXCEPTION(GifWriteError, {
      for (int i = 0; i < 10; ++i) writer.add_frame(colour_frame());
      writer.finish();
    });
    QVERIFY_THROWS_EXCEPTION(GifWriteError, writer.add_frame(grey_frame()));
  }
  QVERIFY(files_in(dir).isEmpty());
}

void GifAnimationWriterTest::full_disk_keeps_the_old_file() {
  // The whole animation is smaller than any write buffer, so only the last write before the
  // rename meets the full disk: the old file must stay as it was.
  QTemporaryDir dir;
  const QString path = dir.filePath("keep.gif");
  const QByteArray old = "GIF89a-the-animation-the-user-keeps";
  {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(old);
  }
  try {
    FileSizeLimit full_disk(200);
    GifAnimationWriter writer(path, screen, 100);
    writer.add_frame(grey_frame());
    writer.finish();
    QFAIL("an animation was reported written onto a full disk");
  } catch (const GifWriteError& e) {
    QVERIFY2(QString(e.what()).contains("File too large"), e.what());
  }
  QCOMPARE(files_in(dir), QStringList{"keep.gif"});
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), old);
}

QTEST_GUILESS_MAIN(GifAnimationWriterTest)
#include "test_gif_animation_writer.moc"
