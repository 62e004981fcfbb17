// A sanitizer report from the FITS decoder process fails the run that caused it only when the
// fault is in our own code; one inside cfitsio is the decoder's to contain.

#include <QtTest>

#include "codecs/sanitizer_reports.h"

class SanitizerReportsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void tells_own_faults_data();
  void tells_own_faults();
};

void SanitizerReportsTest::tells_own_faults_data() {
  QTest::addColumn<QByteArray>("report");
  QTest::addColumn<bool>("own");
  QTest::newRow("crash inside cfitsio, called from our code")
      << QByteArray(
             "==1==ERROR: AddressSanitizer: SEGV on unknown address 0x602000010000\n"
             "    #0 0x7f8c8950d818 in fits_rdecomp_short (/lib/x86_64-linux-gnu/libcfitsio.so.10+0x10d818)\n"
             "    #1 0x55762829fa7a in tovra::(anonymous namespace)::read_compressed(fitsfile*) "
             "/w/build/../src/codecs/fits_codec.cpp:187:5\n")
      << false;
  QTest::newRow("crash in a cfitsio function without a name")
      << QByteArray(
             "==1==ERROR: AddressSanitizer: FPE on unknown address 0x7f80b90f8b7b\n"
             "    #0 0x7f80b9072877  (/lib/x86_64-linux-gnu/libcfitsio.so.10+0x72877)\n"
             "    #1 0x55762829fa7a in tovra::(anonymous namespace)::find_image(fitsfile*) "
             "/w/build/../src/codecs/fits_codec.cpp:91:5\n")
      << false;
  QTest::newRow("overflow of ours through the sanitizer's memcpy")
      << QByteArray(
             "==1==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x6020000000f0\n"
             "    #0 0x55d1 in __asan_memcpy (/w/build/tovra-fits-decoder+0xc9e12)\n"
             "    #1 0x55d2 in tovra::write_fits_reply(tovra::PictureData const&, _IO_FILE*) "
             "/w/build/../src/codecs/fits_worker_reply.cpp:60:5\n")
      << true;
  QTest::newRow("our fault inside an inlined template")
      << QByteArray(
             "==1==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x6020000000f0\n"
             "    #0 0x55d1 in std::vector<long long>::operator[](unsigned long) "
             "/usr/include/c++/12/bits/stl_vector.h:1124:2\n"
             "    #1 0x55d2 in tovra::(anonymous namespace)::check_tiles(fitsfile*, long long) "
             "/w/build/../src/codecs/fits_compressed_checks.cpp:80:5\n")
      << true;
  QTest::newRow("undefined behaviour")
      << QByteArray("../src/codecs/fits_cards.cpp:140:7: runtime error: signed integer overflow\n") << true;
  QTest::newRow("leak from inside cfitsio")
      << QByteArray(
             "==1==ERROR: LeakSanitizer: detected memory leaks\n"
             "    #0 0x55d1 in malloc (/w/build/tovra-fits-decoder+0xc9e12)\n"
             "    #1 0x7f01 in ffopen (/lib/x86_64-linux-gnu/libcfitsio.so.10+0x7277)\n")
      << false;
  QTest::newRow("no report") << QByteArray("Segmentation fault\n") << false;
}

void SanitizerReportsTest::tells_own_faults() {
  QFETCH(QByteArray, report);
  QFETCH(bool, own);
  QCOMPARE(tovra::reports_own_fault(report), own);
}

QTEST_GUILESS_MAIN(SanitizerReportsTest)
#include "test_sanitizer_reports.moc"
