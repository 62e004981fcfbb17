// Exposure time stamps: FITS header cards, EXIF blocks in JPEG and TIFF files, and their display form.

#include <QtTest>

#include "codecs/exposure_time.h"
#include "exif_fixture.h"

using tovra::ExposureTime;
using tovra::PictureKind;

Q_DECLARE_METATYPE(PictureKind)

namespace {

// An 80-character header card "KEYWORD = value".
QString card(const QString& keyword, const QString& value) {
  return (keyword.leftJustified(8) + "= " + value).leftJustified(80);
}

QString quoted(const QString& text) {
  return "'" + text + "'";
}

QString date_obs(const QString& text) {
  return card("DATE-OBS", quoted(text));
}

QString iso(const QDateTime& time) {
  return time.toString(Qt::ISODateWithMs);
}

const QByteArray original_time = "2024:03:01 22:10:30";

}  // namespace

class ExposureTimeTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void fits_cards_data();
  void fits_cards();
  void exif_blocks_data();
  void exif_blocks();
  void display_form_data();
  void display_form();
};

void ExposureTimeTest::fits_cards_data() {
  QTest::addColumn<QStringList>("cards");
  QTest::addColumn<QString>("start");  // empty: no time stamp
  QTest::addColumn<QString>("mid");
  QTest::addColumn<bool>("has_time_of_day");

  const QString exptime_120 = card("EXPTIME", "120.0");
  QTest::newRow("date only") << QStringList{date_obs("2024-03-01")} << "2024-03-01T00:00:00.000Z"
                             << "2024-03-01T00:00:00.000Z" << false;
  QTest::newRow("date and time") << QStringList{date_obs("2024-03-01T22:10:30")} << "2024-03-01T22:10:30.000Z"
                                 << "2024-03-01T22:10:30.000Z" << true;
  QTest::newRow("fractional seconds")
      << QStringList{date_obs("2024-03-01T22:10:30.25")} << "2024-03-01T22:10:30.250Z"
      << "2024-03-01T22:10:30.250Z" << true;
  QTest::newRow("fraction carries into the next minute")
      << QStringList{date_obs("2024-03-01T22:10:59.9996")} << "2024-03-01T22:11:00.000Z"
      << "2024-03-01T22:11:00.000Z" << true;
  QTest::newRow("leap second") << QStringList{date_obs("2016-12-31T23:59:60")} << "2017-01-01T00:00:00.000Z"
                               << "2017-01-01T00:00:00.000Z" << true;
  QTest::newRow("trailing Z and padding")
      << QStringList{date_obs("2024-03-01T22:10:30Z   ")} << "2024-03-01T22:10:30.000Z"
      << "2024-03-01T22:10:30.000Z" << true;
  QTest::newRow("EXPTIME gives the middle")
      << QStringList{card("OBJECT", quoted("M 42")), date_obs("2024-03-01T22:10:30"), exptime_120}
      << "2024-03-01T22:10:30.000Z"
      << "2024-03-01T22:11:30.000Z" << true;
  QTest::newRow("EXPOSURE without EXPTIME")
      << QStringList{date_obs("2024-03-01T22:10:30"), card("EXPOSURE", "30 / seconds")}
      << "2024-03-01T22:10:30.000Z"
      << "2024-03-01T22:10:45.000Z" << true;
  QTest::newRow("EXPTIME before EXPOSURE")
      << QStringList{card("EXPOSURE", "30"), date_obs("2024-03-01T22:10:30"), exptime_120}
      << "2024-03-01T22:10:30.000Z"
      << "2024-03-01T22:11:30.000Z" << true;
  QTest::newRow("Fortran exponent") << QStringList{date_obs("2024-03-01T22:10:30"), card("EXPTIME", "1.2D2")}
                                    << "2024-03-01T22:10:30.000Z"
                                    << "2024-03-01T22:11:30.000Z" << true;
  QTest::newRow("negative length is unknown")
      << QStringList{date_obs("2024-03-01T22:10:30"), card("EXPTIME", "-5")} << "2024-03-01T22:10:30.000Z"
      << "2024-03-01T22:10:30.000Z" << true;
  QTest::newRow("date with TIME-OBS")
      << QStringList{date_obs("2024-03-01"), card("TIME-OBS", quoted("22:10:30.5")), exptime_120}
      << "2024-03-01T22:10:30.500Z"
      << "2024-03-01T22:11:30.500Z" << true;
  QTest::newRow("date with UT") << QStringList{date_obs("2024-03-01"), card("UT", quoted("01:02:03"))}
                                << "2024-03-01T01:02:03.000Z"
                                << "2024-03-01T01:02:03.000Z" << true;
  QTest::newRow("time in DATE-OBS wins over TIME-OBS")
      << QStringList{date_obs("2024-03-01T22:10:30"), card("TIME-OBS", quoted("01:00:00"))}
      << "2024-03-01T22:10:30.000Z"
      << "2024-03-01T22:10:30.000Z" << true;
  QTest::newRow("old form with TIME-OBS")
      << QStringList{date_obs("01/03/94"), card("TIME-OBS", quoted("22:10:30"))} << "1994-03-01T22:10:30.000Z"
      << "1994-03-01T22:10:30.000Z" << true;
  QTest::newRow("malformed TIME-OBS leaves the day")
      << QStringList{date_obs("2024-03-01"), card("TIME-OBS", quoted("25:00:00"))}
      << "2024-03-01T00:00:00.000Z"
      << "2024-03-01T00:00:00.000Z" << false;

  const QStringList no_stamp[] = {
      {card("EXPTIME", "120")},
      {date_obs("2024-13-01")},
      {date_obs("2023-02-29")},
      {date_obs("2024-03-01T24:00:00")},
      {date_obs("2024-03-01T22:10")},
      {date_obs("2024-03-01T22:10:30.")},
      {date_obs("2024-03")},
      {date_obs("yesterday")},
      {date_obs("32/01/94")},
      {card("DATE-OBS", "2024-03-01")},
      {card("DATE-OBS", "'2024-03-01")},
      {"DATE-OBS  '2024-03-01'"},
      {"DATE-OBS"},
  };
  for (const QStringList& cards : no_stamp) {
    QTest::newRow(qPrintable("no stamp: " + cards.first().trimmed())) << cards << ""
                                                                      << "" << false;
  }
}

void ExposureTimeTest::fits_cards() {
  QFETCH(QStringList, cards);
  QFETCH(QString, start);
  QFETCH(QString, mid);
  QFETCH(bool, has_time_of_day);
  const auto time = tovra::read_exposure_time(PictureKind::fits, {}, cards);
  QCOMPARE(time.has_value(), !start.isEmpty());
  if (!time) return;
  QCOMPARE(iso(time->start), start);
  QCOMPARE(iso(time->mid), mid);
  QCOMPARE(time->has_exposure_length, time->mid != time->start);
  QCOMPARE(time->has_time_of_day, has_time_of_day);
  QVERIFY(time->utc);
}

void ExposureTimeTest::exif_blocks_data() {
  using namespace exif_tag;
  QTest::addColumn<PictureKind>("kind");
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QString>("start");  // empty: no time stamp
  QTest::addColumn<QString>("mid");
  QTest::addColumn<bool>("utc");

  const ExifTag original = ascii_tag(date_time_original, original_time);
  const ExifTag subseconds = ascii_tag(sub_sec_time_original, "25");
  const ExifTag thirty_seconds = rational_tag(exposure_time, 30, 1);
  QTest::newRow("JPEG original time and subseconds")
      << PictureKind::jpeg << jpeg_with_exif({}, {original, subseconds}) << "2024-03-01T22:10:30.250Z"
      << "2024-03-01T22:10:30.250Z" << false;
  QTest::newRow("JPEG exposure time gives the middle")
      << PictureKind::jpeg << jpeg_with_exif({}, {original, thirty_seconds}) << "2024-03-01T22:10:30.000Z"
      << "2024-03-01T22:10:45.000Z" << false;
  QTest::newRow("JPEG zone offset gives UTC")
      << PictureKind::jpeg << jpeg_with_exif({}, {original, ascii_tag(offset_time_original, "+01:30")})
      << "2024-03-01T20:40:30.000Z"
      << "2024-03-01T20:40:30.000Z" << true;
  QTest::newRow("JPEG exposure over zero is unknown")
      << PictureKind::jpeg << jpeg_with_exif({}, {original, rational_tag(exposure_time, 1, 0)})
      << "2024-03-01T22:10:30.000Z"
      << "2024-03-01T22:10:30.000Z" << false;
  QTest::newRow("TIFF original time")
      << PictureKind::tiff << tiff_with_exif({original, subseconds, rational_tag(exposure_time, 1, 250)})
      << "2024-03-01T22:10:30.250Z"
      << "2024-03-01T22:10:30.252Z" << false;

  const QByteArray with_original = jpeg_with_exif({}, {original});
  QTest::newRow("JPEG without EXIF") << PictureKind::jpeg << plain_jpeg() << ""
                                     << "" << false;
  QTest::newRow("JPEG change time only")
      << PictureKind::jpeg << jpeg_with_exif({ascii_tag(date_time, original_time)}, {}) << ""
      << "" << false;
  QTest::newRow("blank clock") << PictureKind::jpeg
                               << jpeg_with_exif({}, {ascii_tag(date_time_original, "    :  :     :  :  ")})
                               << ""
                               << "" << false;
  QTest::newRow("zero clock") << PictureKind::jpeg
                              << jpeg_with_exif({}, {ascii_tag(date_time_original, "0000:00:00 00:00:00")})
                              << ""
                              << "" << false;
  QTest::newRow("truncated in the EXIF block") << PictureKind::jpeg << with_original.left(60) << ""
                                               << "" << false;
  QTest::newRow("not a picture") << PictureKind::jpeg << QByteArray("\xff\xd8\xff\xe1\xff\xff Exif", 12) << ""
                                 << "" << false;
  QTest::newRow("kind without EXIF") << PictureKind::png << with_original << ""
                                     << "" << false;
}

void ExposureTimeTest::exif_blocks() {
  QFETCH(PictureKind, kind);
  QFETCH(QByteArray, file);
  QFETCH(QString, start);
  QFETCH(QString, mid);
  QFETCH(bool, utc);
  const auto time = tovra::read_exposure_time(kind, file, {});
  QCOMPARE(time.has_value(), !start.isEmpty());
  if (!time) return;
  QCOMPARE(iso(time->start), start);
  QCOMPARE(iso(time->mid), mid);
  QCOMPARE(time->has_exposure_length, time->mid != time->start);
  QCOMPARE(time->utc, utc);
}

void ExposureTimeTest::display_form_data() {
  QTest::addColumn<QString>("mid");
  QTest::addColumn<bool>("utc");
  QTest::addColumn<bool>("has_time_of_day");
  QTest::addColumn<QString>("shown");
  QTest::newRow("UTC") << "2024-03-01T22:10:30.000Z" << true << true << "2024-03-01 22:10:30 UTC";
  QTest::newRow("rounds down") << "2024-03-01T22:10:30.499Z" << true << true << "2024-03-01 22:10:30 UTC";
  QTest::newRow("rounds up") << "2024-03-01T23:59:59.500Z" << true << true << "2024-03-02 00:00:00 UTC";
  QTest::newRow("before 1970") << "1969-12-31T23:59:58.400Z" << true << true << "1969-12-31 23:59:58 UTC";
  QTest::newRow("camera clock") << "2024-03-01T22:10:30.000Z" << false << true << "2024-03-01 22:10:30";
  QTest::newRow("day only") << "2024-03-01T00:00:00.000Z" << true << false << "2024-03-01 UTC";
}

void ExposureTimeTest::display_form() {
  QFETCH(QString, mid);
  QFETCH(bool, utc);
  QFETCH(bool, has_time_of_day);
  QFETCH(QString, shown);
  ExposureTime time;
  time.start = time.mid = QDateTime::fromString(mid, Qt::ISODateWithMs);
  time.utc = utc;
  time.has_time_of_day = has_time_of_day;
  QCOMPARE(tovra::format_exposure_time(time), shown);
}

QTEST_GUILESS_MAIN(ExposureTimeTest)
#include "test_exposure_time.moc"
