// The rules of stepping and playback that need no window: where a step lands, what the interval
// field keeps, the conversion of its text and the timer's period.

#include <QtTest>
#include <limits>

#include "playback/playback_rules.h"

// Calls the four playback functions directly with table rows and compares what they return.
// Together they cover the path from the interval field to the timer: parsed_interval_text decides
// which text stays in the field, str_to_int turns text into an int or throws, and timer_period
// multiplies that by the scale and clamps the product to an unsigned 32-bit period. step_index
// stands apart and gives the entry that a step reaches.
class PlaybackRulesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void step_index_data();
  void step_index();
  void parsed_interval_text_data();
  void parsed_interval_text();
  void str_to_int_data();
  void str_to_int();
  void timer_period_data();
  void timer_period();
};

void PlaybackRulesTest::step_index_data() {
  QTest::addColumn<int>("current");
  QTest::addColumn<int>("count");
  QTest::addColumn<bool>("backwards");
  QTest::addColumn<int>("reached");
  QTest::newRow("3 images, forwards from the last wraps") << 2 << 3 << false << 0;
  QTest::newRow("3 images, backwards from the first wraps") << 0 << 3 << true << 2;
  QTest::newRow("3 images, forwards in the middle") << 1 << 3 << false << 2;
  QTest::newRow("3 images, backwards in the middle") << 1 << 3 << true << 0;
  QTest::newRow("1 image, forwards stays") << 0 << 1 << false << 0;
  QTest::newRow("1 image, backwards stays") << 0 << 1 << true << 0;
  QTest::newRow("no current entry, forwards gives the first") << -1 << 3 << false << 0;
  // -1 needs a case of its own here: plain wrapping, (-1 - 1 + 3) % 3, would give 1 and not the
  // last entry, 2.
  QTest::newRow("no current entry, backwards gives the last") << -1 << 3 << true << 2;
  // A count of 0 must not reach a remainder operation, which would divide by zero; the answer is
  // -1, no entry.
  QTest::newRow("empty list") << -1 << 0 << false << -1;
}

void PlaybackRulesTest::step_index() {
  QFETCH(int, current);
  QFETCH(int, count);
  QFETCH(bool, backwards);
  QFETCH(int, reached);
  QCOMPARE(tovra::step_index(current, count, backwards), reached);
}

void PlaybackRulesTest::parsed_interval_text_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("kept");
  QTest::newRow("digits") << "25"
                          << "25";
  QTest::newRow("leading zeros") << "007"
                                 << "007";
  QTest::newRow("zero") << "0"
                        << "0";
  QTest::newRow("empty stays empty") << ""
                                     << "";
  // One wrong character replaces the whole text by "1"; the digits before it are not kept.
  QTest::newRow("letter after digits") << "2a"
                                       << "1";
  QTest::newRow("sign") << "-5"
                        << "1";
  QTest::newRow("plus") << "+5"
                        << "1";
  QTest::newRow("space") << "1 "
                         << "1";
  QTest::newRow("decimal point") << "1.5"
                                 << "1";
  // QChar::isDigit accepts this character too, so the check has to be narrower than that.
  QTest::newRow("digit of another script") << QString::fromUtf8("\u0663") << "1";
  // Length and range are not judged at this stage; str_to_int refuses such a number later.
  QTest::newRow("far beyond 32 bits stays") << "99999999999"
                                            << "99999999999";
}

void PlaybackRulesTest::parsed_interval_text() {
  QFETCH(QString, typed);
  QFETCH(QString, kept);
  QCOMPARE(tovra::parsed_interval_text(typed), kept);
}

void PlaybackRulesTest::str_to_int_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("valid");
  QTest::addColumn<int>("value");
  QTest::newRow("digits") << "42" << true << 42;
  QTest::newRow("leading zeros") << "007" << true << 7;
  QTest::newRow("largest") << "2147483647" << true << std::numeric_limits<int>::max();
  QTest::newRow("smallest") << "-2147483648" << true << std::numeric_limits<int>::min();
  QTest::newRow("one past the largest") << "2147483648" << false << 0;
  QTest::newRow("far out of range") << "99999999999999999999" << false << 0;
  QTest::newRow("empty") << "" << false << 0;
  QTest::newRow("sign only") << "-" << false << 0;
  QTest::newRow("letter") << "1x" << false << 0;
}

void PlaybackRulesTest::str_to_int() {
  QFETCH(QString, text);
  QFETCH(bool, valid);
  // The rows that must fail carry 0 as a filler, which is never compared.
  QFETCH(int, value);
  if (valid) {
    QCOMPARE(tovra::str_to_int(text), value);
    return;
  }
  try {
    tovra::str_to_int(text);
    // Reached only when nothing was thrown; without it such a row would pass unnoticed.
    QFAIL("no failure raised");
  } catch (const tovra::ConversionError& failure) {
    QCOMPARE(QString(failure.what()), QString("'%1' is not a valid integer value").arg(text));
  }
}

void PlaybackRulesTest::timer_period_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("scale");
  QTest::addColumn<quint32>("period");
  const quint32 largest = std::numeric_limits<quint32>::max();
  QTest::newRow("seconds") << 2 << 1000 << quint32(2000);
  QTest::newRow("milliseconds") << 2 << 1 << quint32(2);
  QTest::newRow("zero") << 0 << 1000 << quint32(0);
  // The product 3000000000 is beyond a signed int, so the multiplication has to be done in a wider
  // type.
  QTest::newRow("beyond signed 32 bits, within unsigned") << 3000000 << 1000 << quint32(3000000000u);
  QTest::newRow("largest that fits") << 4294967 << 1000 << quint32(4294967000u);
  // 4294968 x 1000 is 4294968000; cut to 32 bits it would wrap to 704 ms, so the largest period is
  // expected instead.
  QTest::newRow("just beyond unsigned 32 bits") << 4294968 << 1000 << largest;
  QTest::newRow("largest field in seconds") << std::numeric_limits<int>::max() << 1000 << largest;
  QTest::newRow("largest field in milliseconds")
      << std::numeric_limits<int>::max() << 1 << quint32(2147483647u);
  // -5000 converted to unsigned would be a wait of about 50 days; 0 is expected, the period that
  // never fires.
  QTest::newRow("negative") << -5 << 1000 << quint32(0);
}

void PlaybackRulesTest::timer_period() {
  QFETCH(int, count);
  QFETCH(int, scale);
  QFETCH(quint32, period);
  QCOMPARE(tovra::timer_period(count, scale), period);
}

QTEST_GUILESS_MAIN(PlaybackRulesTest)
#include "test_playback_rules.moc"
