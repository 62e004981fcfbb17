// Tile-compressed FITS images: every compression cfitsio writes still loads with its values
// through the checks made before cfitsio decompresses, and the damage those checks exist for (a
// parameter cfitsio divides by, a value it cannot parse, tiles and rows that disagree, a heap
// beyond the file) is refused with a message instead of crashing or allocating gigabytes.

#include <fitsio.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <optional>
#include <vector>

#include "codecs/decoded_memory.h"
#include "codecs/fits_worker.h"
#include "codecs/fits_worker_reply.h"
#include "codecs/picture_batch.h"
#include "codecs/picture_codec.h"
#include "codecs/picture_writer.h"
#include "fits_fixtures.h"
#include "imaging/picture.h"
#include "test_support.h"

using tovra::Picture;
using tovra::PictureError;

namespace {

constexpr int width = 40, height = 30;

// A sky with a column of bright pixels; within 8 bits, so that every BITPIX holds it.
double sky(int x, int y) {
  return 10 + (x * 7 + y * 13) % 50 + (x == 20 ? 150 : 0);
}

int datatype_for(int bitpix) {
  switch (bitpix) {
    case 8:
      return TBYTE;
    case 16:
      return TSHORT;
    case 32:
      return TINT;
    case -32:
      return TFLOAT;
  }
  return TDOUBLE;
}

// Writes the sky with `bitpix` to `path`, compressed as cfitsio's `compression` file name suffix
// asks ("[compress R 7,4]"); a flat first row makes a floating point image keep that row's tile
// unquantized.  cfitsio takes no conversion when it compresses: the values are written in the
// image's own type.
QString write_compressed(const QString& path, int bitpix, const QString& compression, bool flat_first_row) {
  std::vector<double> values;
  for (int row = 1; row <= height; ++row)
    for (int x = 0; x < width; ++x)
      values.push_back(flat_first_row && row == height ? 7.0 : sky(x, height - row));
  std::vector<unsigned char> bytes;
  std::vector<short> shorts;
  std::vector<int> ints;
  std::vector<float> floats;
  for (double v : values) {
    bytes.push_back((unsigned char)v);
    shorts.push_back(short(v));
    ints.push_back(int(v));
    floats.push_back(float(v));
  }
  void* data = bitpix == 8     ? static_cast<void*>(bytes.data())
               : bitpix == 16  ? static_cast<void*>(shorts.data())
               : bitpix == 32  ? static_cast<void*>(ints.data())
               : bitpix == -32 ? static_cast<void*>(floats.data())
                               : static_cast<void*>(values.data());
  fitsfile* file = nullptr;
  int status = 0;
  fits_create_file(&file, ("!" + path + compression).toLocal8Bit().constData(), &status);
  long axes[2] = {width, height};
  fits_create_img(file, bitpix, 2, axes, &status);
  fits_write_img(file, datatype_for(bitpix), 1, LONGLONG(values.size()), data, &status);
  fits_close_file(file, &status);
  if (status != 0)
    qFatal("cfitsio could not write %s%s: status %d", qPrintable(path), qPrintable(compression), status);
  return path;
}

// Gives the first card of `keyword` in `path` the value `value`, written as it stands.
void set_card(const QString& path, const QByteArray& keyword, const QByteArray& value) {
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite)) qFatal("cannot open %s", qPrintable(path));
  QByteArray bytes = f.readAll();
  for (qsizetype at = 0; at + 80 <= bytes.size(); at += 80) {
    if (bytes.mid(at, 8).trimmed() != keyword) continue;
    bytes.replace(at, 80, (keyword.leftJustified(8) + "= " + value.rightJustified(20)).leftJustified(80));
    f.seek(0);
    f.write(bytes);
    return;
  }
  qFatal("no %s in %s", keyword.constData(), qPrintable(path));
}

}  // namespace

class CompressedFitsTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir;

 private Q_SLOTS:
  void sound_images_load_data();
  void sound_images_load();
  void lossless_double_tiles_beyond_64_kib();
  void cut_exports_an_image_header();
  void damaged_images_are_refused_data();
  void damaged_images_are_refused();
  void failing_decoder_refuses_the_file_data();
  void failing_decoder_refuses_the_file();
  void given_up_load_stops_its_decoder();
  void many_hdus_marked_compressed();
  void decoder_reads_what_it_expects_data();
  void decoder_reads_what_it_expects();
  void decoded_images_keep_to_the_budget();
  void cleanup() {
    tovra::set_fits_decoder({});
    tovra::set_decoded_memory_budget(0);
  }
};

void CompressedFitsTest::sound_images_load_data() {
  QTest::addColumn<int>("bitpix");
  QTest::addColumn<QString>("compression");
  QTest::addColumn<bool>("flat_first_row");
  QTest::addColumn<double>("tolerance");  // quantized floating point keeps its values to a step
  QTest::newRow("Rice, 8-bit") << 8 << "[compress R]" << false << 0.0;
  QTest::newRow("Rice, 16-bit") << 16 << "[compress R]" << false << 0.0;
  QTest::newRow("Rice, 32-bit") << 32 << "[compress R]" << false << 0.0;
  QTest::newRow("Rice, 7 x 4 tiles") << 16 << "[compress R 7,4]" << false << 0.0;
  QTest::newRow("Rice, tiles longer than the rows") << 16 << "[compress R 100,3]" << false << 0.0;
  QTest::newRow("Rice, quantized float") << -32 << "[compress R]" << false << 5.0;
  QTest::newRow("PLIO, 16-bit") << 16 << "[compress P]" << false << 0.0;
  QTest::newRow("HCOMPRESS, 16-bit") << 16 << "[compress H]" << false << 0.0;
  QTest::newRow("HCOMPRESS, one tile") << 16 << "[compress H 40,30]" << false << 0.0;
  QTest::newRow("HCOMPRESS, 32-bit") << 32 << "[compress H]" << false << 0.0;
  QTest::newRow("GZIP, quantized float") << -32 << "[compress G]" << false << 5.0;
  QTest::newRow("GZIP_2, quantized float") << -32 << "[compress GZIP_2]" << false << 5.0;
  QTest::newRow("GZIP, double") << -64 << "[compress G]" << false << 5.0;
  QTest::newRow("GZIP, double with an unquantized tile") << -64 << "[compress G]" << true << 5.0;
}

void CompressedFitsTest::sound_images_load() {
  QFETCH(int, bitpix);
  QFETCH(QString, compression);
  QFETCH(bool, flat_first_row);
  QFETCH(double, tolerance);
  const QString path = write_compressed(dir.filePath("sound.fits"), bitpix, compression, flat_first_row);
  const Picture picture = tovra::load_picture(path);
  QCOMPARE(QSize(picture.width(), picture.height()), QSize(width, height));
  for (int y = 0; y < height; y += 7) {
    for (int x = 0; x < width; x += 3) {
      const double expected = flat_first_row && y == 0 ? 7.0 : sky(x, y);
      QVERIFY2(std::abs(picture.data()->value(x, y) - expected) <= tolerance,
               qPrintable(QString("(%1, %2): %3").arg(x).arg(y).arg(picture.data()->value(x, y))));
    }
  }
}

// fpack -g -q 0 keeps doubles without quantizing them: each tile of 8200 pixels inflates to
// 65,600 bytes, more than the first buffer of the size check.  It loads with every value as
// cfitsio reads it.
void CompressedFitsTest::lossless_double_tiles_beyond_64_kib() {
  const QString path =
      source_path("tests/reliability/fixtures/fits_gzip_lossless_double_8200_pixel_tiles.fits");
  const Picture picture = tovra::load_picture(path);
  QCOMPARE(QSize(picture.width(), picture.height()), QSize(8200, 4));
  fitsfile* file = nullptr;
  int status = 0, hdu_type = 0;
  fits_open_file(&file, path.toLocal8Bit().constData(), READONLY, &status);
  fits_movabs_hdu(file, 2, &hdu_type, &status);
  std::vector<double> values(size_t(8200 * 4));
  fits_read_img(file, TDOUBLE, 1, LONGLONG(values.size()), nullptr, values.data(), nullptr, &status);
  fits_close_file(file, &status);
  QCOMPARE(status, 0);
  int differing = 0;
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 8200; ++x)
      differing += picture.data()->value(x, 3 - row) != values[size_t(row * 8200 + x)];
  QCOMPARE(differing, 0);
}

// The cut of a Rice-compressed image is written as a plain image: its header holds the image's own
// cards (DATE-OBS) and none of the compressed table's, which would make it an invalid FITS file.
void CompressedFitsTest::cut_exports_an_image_header() {
  Picture picture =
      tovra::load_picture(source_path("tests/reliability/fixtures/fits_rice_compressed_with_date.fits"));
  const QRect area(10, 8, 20, 16);
  std::vector<double> expected;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) expected.push_back(picture.data()->value(x, y));
  picture.cut_data(area);
  tovra::save_picture(picture, dir.filePath("cut-1.fits"));
  const FitsContent file = read_fits(dir.filePath("cut-1.fits"));
  QCOMPARE(QSize(int(file.width), int(file.height)), area.size());
  QCOMPARE(file.values, expected);
  QCOMPARE(file.cards.filter(QRegularExpression("^DATE-OBS= '2024-03-01T22:10:00'")).size(), 1);
  const QStringList table_cards = file.cards.filter(
      QRegularExpression("^(Z[A-Z]+\\d*|TFIELDS|TTYPE\\d|TFORM\\d) *=|^EXTNAME *= 'COMPRESSED_IMAGE"));
  QVERIFY2(table_cards.isEmpty(), qPrintable(table_cards.join('\n')));
}

void CompressedFitsTest::damaged_images_are_refused_data() {
  QTest::addColumn<QString>("compression");
  QTest::addColumn<QByteArray>("keyword");
  QTest::addColumn<QByteArray>("value");
  QTest::addColumn<QString>("reason");
  // cfitsio divides by these while it opens the file.
  QTest::newRow("Rice block size 0") << "[compress R]" << QByteArray("ZVAL1") << QByteArray("0")
                                     << "block size";
  QTest::newRow("tile length 0") << "[compress R]" << QByteArray("ZTILE2") << QByteArray("0") << "ZTILE2 0";
  // cfitsio reads "0   32" as 0; its message for "(  2" overflows a buffer.
  QTest::newRow("two numbers in one value")
      << "[compress R]" << QByteArray("ZVAL1") << QByteArray("0           32") << "ZVAL1 holds";
  QTest::newRow("an open parenthesis")
      << "[compress R]" << QByteArray("ZVAL2") << QByteArray("(           2") << "ZVAL2 holds";
  QTest::newRow("fewer table rows than tiles")
      << "[compress R]" << QByteArray("NAXIS2") << QByteArray("10") << "table rows";
  QTest::newRow("tiles larger than any picture")
      << "[compress R]" << QByteArray("ZTILE1") << QByteArray("2000000000") << "ZTILE1";
  QTest::newRow("heap beyond the file")
      << "[compress R]" << QByteArray("PCOUNT") << QByteArray("99999") << "cut short";
  // An HCOMPRESS tile decodes to the size written in it, whatever the header says.
  QTest::newRow("HCOMPRESS tile larger than the image")
      << "[compress H 40,30]" << QByteArray("ZNAXIS2") << QByteArray("8") << "HCOMPRESS tile";
}

void CompressedFitsTest::damaged_images_are_refused() {
  QFETCH(QString, compression);
  QFETCH(QByteArray, keyword);
  QFETCH(QByteArray, value);
  QFETCH(QString, reason);
  const QString path = write_compressed(dir.filePath("damaged.fits"), 16, compression, false);
  set_card(path, keyword, value);
  QString message;
  try {
    tovra::load_picture(path);
  } catch (const PictureError& e) {
    message = e.what();
  }
  QVERIFY2(message.startsWith(path) && message.contains(reason), qPrintable(message));
}

// The decoder process stands in for cfitsio at its worst: a program that crashes, hangs, spins or
// answers nonsense in its place refuses the file with a message naming it, and the test goes on.
void CompressedFitsTest::failing_decoder_refuses_the_file_data() {
  QTest::addColumn<QString>("program");
  QTest::addColumn<QString>("script");
  QTest::addColumn<int>("timeout_ms");
  QTest::addColumn<int>("cpu_seconds");
  QTest::addColumn<QString>("reason");
  QTest::newRow("crash") << "/bin/sh"
                         << "kill -SEGV $$" << 20000 << 10 << "its decoder crashed (signal 11)";
  QTest::newRow("hang") << "/bin/sh"
                        << "sleep 60" << 300 << 10 << "its decoder did not finish within 0.3 s";
  QTest::newRow("endless work") << "/bin/sh"
                                << "while :; do :; done" << 20000 << 1
                                << "its decoder took more than 1 s of processor time";
  QTest::newRow("failure") << "/bin/sh"
                           << "exit 3" << 20000 << 10 << "its decoder failed (exit code 3)";
  QTest::newRow("nonsense") << "/bin/sh"
                            << "cat >/dev/null; echo nonsense" << 20000 << 10
                            << "its decoder's reply is cut short";
  QTest::newRow("missing") << "/nonexistent/tovra-fits-decoder"
                           << "" << 20000 << 10
                           << "its decoder /nonexistent/tovra-fits-decoder could not be started";
}

void CompressedFitsTest::failing_decoder_refuses_the_file() {
  QFETCH(QString, program);
  QFETCH(QString, script);
  QFETCH(int, timeout_ms);
  QFETCH(int, cpu_seconds);
  QFETCH(QString, reason);
  const QString path = write_compressed(dir.filePath("any.fits"), 16, "[compress R]", false);
  tovra::set_fits_decoder({program, {"-c", script}, timeout_ms, cpu_seconds});
  QString message;
  try {
    tovra::load_picture(path);
  } catch (const PictureError& e) {
    message = e.what();
  }
  QVERIFY2(message.startsWith(
               path + " is not a valid picture: the FITS file's compressed image could not be read: ") &&
               message.contains(reason),
           qPrintable(message));
  // The next file finds the decoder sound again.
  tovra::set_fits_decoder({});
  QCOMPARE(tovra::load_picture(path).width(), width);
}

// A load given up (Cancel, or an earlier file failing) while a decoder hangs stops that decoder
// instead of waiting out its time limit, so the window is not held for up to a minute; a load of
// the same file afterwards works.
void CompressedFitsTest::given_up_load_stops_its_decoder() {
  const QString path = write_compressed(dir.filePath("hanging.fits"), 16, "[compress R]", false);
  tovra::set_fits_decoder({"/bin/sh", {"-c", "exec sleep 60"}, 60000, 10});
  QElapsedTimer clock;
  clock.start();
  {
    tovra::PictureBatch batch({path});
    QVERIFY(!batch.wait(0, 300));  // the decoder hangs
  }
  QVERIFY2(clock.elapsed() < 20000, qPrintable(QString("given up after %1 ms").arg(clock.elapsed())));
  tovra::set_fits_decoder({});
  tovra::PictureBatch again({path});
  QCOMPARE(again.take(0).width(), width);
}

// An image followed by 5000 empty extensions that each carry ZIMAGE loads about as fast as the
// same file without the card: the check of each such header looks at the cards it holds, not at
// every tile keyword it might hold.
void CompressedFitsTest::many_hdus_marked_compressed() {
  const auto card = [](const QByteArray& text) { return text.leftJustified(80, ' ', true); };
  const auto write = [&](const QString& name, bool marked) {
    QByteArray primary = card("SIMPLE  =                    T") + card("BITPIX  =                   16") +
                         card("NAXIS   =                    2") + card("NAXIS1  =                   64") +
                         card("NAXIS2  =                   48") + card("END");
    primary = primary.leftJustified(2880, ' ') + QByteArray(2880 * 3, '\0');  // 64 x 48 x 2 bytes
    QByteArray extension = card("XTENSION= 'IMAGE   '") + card("BITPIX  =                    8") +
                           card("NAXIS   =                    0") + card("PCOUNT  =                    0") +
                           card("GCOUNT  =                    1") +
                           (marked ? card("ZIMAGE  =                    T") : QByteArray()) + card("END");
    extension = extension.leftJustified(2880, ' ');
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(name));
    file.write(primary + extension.repeated(5000));
    return file.fileName();
  };
  const QString plain = write("plain.fits", false), marked = write("marked.fits", true);
  QElapsedTimer clock;
  clock.start();
  QCOMPARE(tovra::load_picture(plain).width(), 64);
  const qint64 plain_ms = clock.restart();
  QCOMPARE(tovra::load_picture(marked).width(), 64);
  const qint64 marked_ms = clock.elapsed();
  QVERIFY2(marked_ms < 3 * plain_ms + 1000,
           qPrintable(QString("%1 ms against %2 ms").arg(marked_ms).arg(plain_ms)));
}

// The decoder run by hand, or by the program, reads no more than it expects: the size the program
// announces, or that of the regular file on its input.  Endless input (/dev/zero) is refused
// with a message at once instead of filling memory.
// Compressed images decode into memory of their own, which a set keeps within a budget: one more
// image than fits is refused with a message naming it, and what a picture held comes back when it
// goes.  Uncompressed images, used in place in their files' pages, take nothing from it.
void CompressedFitsTest::decoded_images_keep_to_the_budget() {
  const QString compressed = source_path("tests/reliability/fixtures/fits_rice_compressed_with_date.fits");
  const qint64 before = tovra::decoded_memory_held();
  std::optional<Picture> first(tovra::load_picture(compressed));
  const qint64 one = tovra::decoded_memory_held() - before;
  QCOMPARE(one, qint64(first->data()->storage.size()));
  QVERIFY(one > 0);
  tovra::set_decoded_memory_budget(before + one + one / 2);
  try {
    tovra::load_picture(compressed);
    QFAIL("a second image beyond the budget was loaded");
  } catch (const tovra::PictureError& e) {
    QVERIFY2(QString(e.what()).startsWith(compressed + " cannot be loaded"), e.what());
  }
  QCOMPARE(tovra::decoded_memory_held(), before + one);
  // A copy of the picture holds the same memory: only the last one gives it back.
  std::optional<Picture> copy = *first;
  first.reset();
  QCOMPARE(tovra::decoded_memory_held(), before + one);
  copy.reset();
  QCOMPARE(tovra::decoded_memory_held(), before);
  const Picture again = tovra::load_picture(compressed);
  QCOMPARE(tovra::decoded_memory_held(), before + one);
  QVERIFY(!again.is_empty());
  // An uncompressed FITS image takes nothing from the budget.
  const QString plain = dir.filePath("plain_budget.fits");
  write_fits(plain, {16, 32768, 1, 64, 48, 0, [](int x, int y) { return double(x + y); }, {}, {}, false});
  const Picture uncompressed = tovra::load_picture(plain);
  QCOMPARE(tovra::decoded_memory_held(), before + one);
}

void CompressedFitsTest::decoder_reads_what_it_expects_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("announced");  // TOVRA_FITS_INPUT_BYTES; empty: not set
  QTest::addColumn<QString>("refusal");    // empty: the picture decodes
  QTest::newRow("/dev/zero, size announced")
      << "/dev/zero"
      << "28800"
      << "the FITS decoder's input holds more than the 28800 bytes it expected";
  QTest::newRow("/dev/zero, nothing announced")
      << "/dev/zero"
      << ""
      << "the FITS decoder's input holds more than the 268435456 bytes it expected";
  QTest::newRow("regular file") << "file"
                                << ""
                                << "";
  QTest::newRow("regular file, its size announced") << "file"
                                                    << "size"
                                                    << "";
}

void CompressedFitsTest::decoder_reads_what_it_expects() {
  QFETCH(QString, input);
  QFETCH(QString, announced);
  QFETCH(QString, refusal);
  const QString file = write_compressed(dir.filePath("by_hand.fits"), 16, "[compress R]", false);
  if (input == "file") input = file;
  if (announced == "size") announced = QString::number(QFileInfo(file).size());
  QProcess decoder;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("TOVRA_FITS_INPUT_BYTES");
  if (!announced.isEmpty()) environment.insert("TOVRA_FITS_INPUT_BYTES", announced);
  decoder.setProcessEnvironment(environment);
  decoder.setStandardInputFile(input);
  QElapsedTimer clock;
  clock.start();
  decoder.start(QCoreApplication::applicationDirPath() + "/tovra-fits-decoder", {});
  QVERIFY(decoder.waitForFinished(30000));
  QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
  QCOMPARE(decoder.exitCode(), 0);
  QString message;
  try {
    const std::unique_ptr<tovra::PictureData> data = tovra::read_fits_reply(decoder.readAllStandardOutput());
    QCOMPARE(QSize(data->width, data->height), QSize(width, height));
  } catch (const PictureError& e) {
    message = e.what();
  }
  QCOMPARE(message, refusal);
}

QTEST_GUILESS_MAIN(CompressedFitsTest)
#include "test_compressed_fits.moc"
