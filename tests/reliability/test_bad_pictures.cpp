// Picture files found by fuzzing, opened with Load Images: each loads and shows sanely, or is
// refused with a message naming the file; the program goes on, and memory stays within a few
// hundred megabytes.

#include <sys/stat.h>

#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "main/tovra_form.h"
#include "memory_peaks.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "widgets/image_canvas.h"

class BadPicturesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void loads_or_is_refused_data();
  void loads_or_is_refused();
  void special_files_are_refused_data();
  void special_files_are_refused();
};

void BadPicturesTest::loads_or_is_refused_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("reason");    // part of the message; empty when the picture loads
  QTest::addColumn<QList<int>>("greys");  // the first row as shown, when it loads
  QTest::newRow("top-down bitmap beyond the side limit") << "bmp_topdown_side_bypass_131B.bmp"
                                                         << "beyond what can be shown" << QList<int>{};
  QTest::newRow("GIF content named .ico") << "gif_content_as_ico_47B.ico"
                                          << "is not a valid picture" << QList<int>{};
  QTest::newRow("PNG text chunk longer than the file") << "png_text_chunk_2gb_64B.png"
                                                       << "(tEXt)" << QList<int>{};
  QTest::newRow("compressed FITS tile beyond its heap") << "fits_cfitsio_tile_2GB_malloc.fits"
                                                        << "lies outside the file" << QList<int>{};
  QTest::newRow("compressed FITS PLIO tile beyond its heap") << "fits_cfitsio_plio_1GB_rss.fits"
                                                             << "lies outside the file" << QList<int>{};
  QTest::newRow("compressed FITS table beyond the file") << "fits_cfitsio_heap_overread.fits"
                                                         << "cut short" << QList<int>{};
  QTest::newRow("double precision tile inflating to floats")
      << "fits_cfitsio_segv_fffr4r8.fits"
      << "does not inflate to the doubles" << QList<int>{};
  // cfitsio reads a table's shape before anything checks it.
  QTest::newRow("table row count that is no number") << "fits_cfitsio_unreadable_naxis2.fits"
                                                     << "HDU 2 holds NAXIS2 = $" << QList<int>{};
  QTest::newRow("table without its NAXIS card") << "fits_cfitsio_table_without_naxis.fits"
                                                << "card 3 is not NAXIS" << QList<int>{};
  QTest::newRow("ZIMAGE with its = out of place, tile length 0") << "fits_cfitsio_zimage_shifted_tile_0.fits"
                                                                 << "ZTILE2 0" << QList<int>{};
  QTest::newRow("ZIMAGE keyword followed by a stray byte, tile length 0")
      << "fits_cfitsio_zimage_keyword_mangled.fits"
      << "ZTILE2 0" << QList<int>{};
  QTest::newRow("gzip tile that inflates far beyond its pixels")
      << "fits_cfitsio_gzip_tile_bomb.fits"
      << "inflates to more than its 9 pixels hold" << QList<int>{};
  QTest::newRow("primary NAXIS with its = in column 7, then a tile length 0")
      << "fits_cfitsio_naxis_equals_early.fits"
      << "ZTILE2 0" << QList<int>{};
  QTest::newRow("tab before a table's width") << "fits_cfitsio_tab_in_naxis1.fits"
                                              << "HDU 2 holds a card that is not text" << QList<int>{};
  QTest::newRow("card with bytes that are not text") << "fits_cfitsio_card_not_text.fits"
                                                     << "HDU 2 holds a card that is not text" << QList<int>{};
  QTest::newRow("table of 10^8 columns") << "fits_cfitsio_table_columns_16GB.fits"
                                         << "announces 100000000 table columns" << QList<int>{};
  // cfitsio crashes on these in its own code, in the decoder process.  Its Rice decompression
  // reads beyond the tile: it crashes where the memory there is not mapped (as under the
  // sanitizers), elsewhere it reports an error of its own.
  QTest::newRow("Rice tile that crashes cfitsio's decompression")
      << "fits_cfitsio_rice_tile_segv.fits"
      << "is not a valid picture: " << QList<int>{};
  QTest::newRow("compressed HDU whose parameters divide by zero as cfitsio walks the HDUs")
      << "fits_cfitsio_hdu_walk_fpe.fits"
      << "the FITS file's compressed image could not be read: its decoder crashed" << QList<int>{};
  // Values from the least to the greatest of their type: black, then white.
  QTest::newRow("32-bit FITS with BSCALE 1e300") << "fits_nan_stretch_bscale.fits"
                                                 << "" << QList<int>{0, 255};
  QTest::newRow("denormal FITS data") << "fits_nan_stretch_denormal.fits"
                                      << "" << QList<int>{0, 255};
}

void BadPicturesTest::loads_or_is_refused() {
  QFETCH(QString, file);
  QFETCH(QString, reason);
  QFETCH(QList<int>, greys);
  const QString path = source_path("tests/reliability/fixtures/" + file);
  ScriptedDialogs dialogs;
  Ttovra_form form;
  dialogs.open_answers << QStringList{path};
  const MemoryPeaks before = memory_peaks();

  form.open_images_button->click();
  form.finish_loading();

  const QString overrun = memory_overrun(before, memory_peaks());
  QVERIFY2(overrun.isEmpty(), qPrintable(overrun));
  if (reason.isEmpty()) {
    QCOMPARE(dialogs.messages.size(), 0);
    QCOMPARE(form.set.image_count, 1);
    const QImage& shown = form.Image_canvas->picture();
    QCOMPARE(shown.width(), greys.size());
    for (int x = 0; x < greys.size(); ++x) QCOMPARE(qGray(shown.pixel(x, 0)), greys[x]);
    return;
  }
  QCOMPARE(dialogs.messages.size(), 1);
  const ShownMessage& message = dialogs.messages[0];
  QVERIFY2(message.text.startsWith(path) && message.text.contains(reason), qPrintable(message.text));
  QCOMPARE(message.caption, QString("Tovra Comparator"));
  QCOMPARE(form.set.image_count, 0);
}

// Names of pictures that lead to no regular file: a FIFO that nobody writes (opening it would wait
// for ever) and /dev/zero (it never ends).  Each is refused at once with a message naming it, and
// the memory stays as it was.
void BadPicturesTest::special_files_are_refused_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("FIFO without a writer") << "fifo";
  QTest::newRow("link to /dev/zero") << "zero";
  QTest::newRow("folder") << "folder";
}

void BadPicturesTest::special_files_are_refused() {
  QFETCH(QString, kind);
  QTemporaryDir dir;
  const QString path = dir.filePath("special.fits");
  if (kind == "fifo") QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  if (kind == "zero") QVERIFY(QFile::link("/dev/zero", path));
  if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir("special.fits"));
  ScriptedDialogs dialogs;
  Ttovra_form form;
  dialogs.open_answers << QStringList{path};
  const MemoryPeaks before = memory_peaks();
  QElapsedTimer clock;
  clock.start();

  form.open_images_button->click();
  form.finish_loading();

  QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
  const QString overrun = memory_overrun(before, memory_peaks());
  QVERIFY2(overrun.isEmpty(), qPrintable(overrun));
  QCOMPARE(dialogs.messages.size(), 1);
  QCOMPARE(dialogs.messages[0].text, path + " is not a regular file, so it is not read as a picture");
  QCOMPARE(form.set.image_count, 0);
}

QTEST_MAIN(BadPicturesTest)
#include "test_bad_pictures.moc"
