// The reports for the Minor Planet Center read back as their formats define them: each field of
// an 80-column line from its own columns, each ADES PSV field from its column; designations packed
// as the MPC packs them; and the motion on the sky of a mover of known rate and direction.

#include <QtTest>
#include <cmath>

#include "imaging/sky/mpc_report.h"
#include "imaging/sky/sky_motion.h"
#include "sky_field.h"

using tovra::Observation;
using tovra::ReportDetails;
using tovra::SkyPosition;

// Lets Qt Test carry a SkyPosition in a data column and fetch it again with QFETCH.
Q_DECLARE_METATYPE(SkyPosition)

namespace {

// Columns `first` to `last` of `line`, counted from 1 as the format counts them.
QString columns(const QString& line, int first, int last) {
  // Columns 16 to 32 are mid(15, 17): the start moves down by one and both ends count.
  return line.mid(first - 1, last - first + 1);
}

// "2024 03 01.92396" read back as a UTC time.
QDateTime read_date(const QString& field) {
  // The day carries the time as its fraction: .92396 of 86400000 ms is 79830144 ms, or
  // 22:10:30.144. Rounding to whole milliseconds takes out the floating-point error of the
  // subtraction.
  const QStringList parts = field.trimmed().split(' ');
  const double day = parts.value(2).toDouble();
  const QDateTime midnight(QDate(parts.value(0).toInt(), parts.value(1).toInt(), int(day)), QTime(0, 0),
                           Qt::UTC);
  return midnight.addMSecs(std::llround((day - int(day)) * 86400000.0));
}

// "HH MM SS.sss" and "sDD MM SS.ss" read back as degrees.
double read_ra(const QString& field) {
  // An hour of right ascension is 15 degrees, so "10 00 00.000" reads as 150.
  const QStringList p = field.split(' ');
  return (p.value(0).toDouble() + p.value(1).toDouble() / 60 + p.value(2).toDouble() / 3600) * 15;
}
double read_dec(const QString& field) {
  // The first character is dropped as the sign and applied at the end; read as a number, the "-00"
  // of "-00 30 00.00" would lose it and give +0.5 for -0.5.
  const QStringList p = field.mid(1).split(' ');
  const double value = p.value(0).toDouble() + p.value(1).toDouble() / 60 + p.value(2).toDouble() / 3600;
  return field.startsWith('-') ? -value : value;
}

QDateTime utc(const char* text) {
  QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  // The text names no zone and is parsed as local time; setting the spec keeps the clock reading
  // and only declares it UTC, where a conversion would shift it.
  time.setTimeSpec(Qt::UTC);
  return time;
}

}  // namespace

// Qt Test runs a slot once for each row of the `_data` slot named after it; the two slots without
// such a table run once.
class MpcReportTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void lines_read_back_column_by_column_data();
  void lines_read_back_column_by_column();
  void report_holds_header_and_lines_in_time_order();
  void ades_rows_read_back();
  void designations_data();
  void designations();
  void details_problems_data();
  void details_problems();
  void motion_of_a_known_mover_data();
  void motion_of_a_known_mover();
};

void MpcReportTest::lines_read_back_column_by_column_data() {
  QTest::addColumn<QString>("designation");
  QTest::addColumn<QString>("number_columns");       // 1-5
  QTest::addColumn<QString>("provisional_columns");  // 6-12
  QTest::addColumn<QString>("time");
  QTest::addColumn<SkyPosition>("sky");
  QTest::addColumn<QString>("date_columns");  // 16-32, the rounding spelled out
  // 22:10:30 is 79830 s of 86400, or 0.923958 of the day, written .92396 with a blank filling
  // column 32.
  QTest::newRow("numbered") << "433"
                            << "00433"
                            << "       "
                            << "2024-03-01T22:10:30.000" << SkyPosition{150.1234567, 12.3456789}
                            << "2024 03 01.92396 ";
  // 300 ms before midnight is less than half of the last digit's 864 ms, so the date rounds up and
  // the carry has to run through day, month and year.
  QTest::newRow("provisional, rounds into the new year")
      << "2024 AB12"
      << "     "
      << "K24A12B"
      << "2024-12-31T23:59:59.700" << SkyPosition{10.5, -33.5} << "2025 01 01.00000 ";
  // Both coordinates are 0.000036 arc seconds from zero, far below the last digit written, so the
  // seconds of right ascension must carry into minutes and hours instead of showing 60.
  QTest::newRow("temporary, RA rounds up to 0h, declination to +0")
      << "TVR0001"
      << "     "
      << "TVR0001"
      << "2024-06-15T04:00:00.000" << SkyPosition{359.99999999, -1e-8} << "2024 06 15.16667 ";
}

void MpcReportTest::lines_read_back_column_by_column() {
  QFETCH(QString, designation);
  QFETCH(QString, number_columns);
  QFETCH(QString, provisional_columns);
  QFETCH(QString, time);
  QFETCH(SkyPosition, sky);
  QFETCH(QString, date_columns);
  // The code goes in as lower case and is expected as C51 in columns 78-80.
  const ReportDetails details{"c51", "J. Smith", designation};
  const Observation observation{utc(time.toLatin1().constData()), sky};
  const QString line = tovra::mpc_line(details, observation);
  // Comes first because each check below counts on fixed columns.
  QCOMPARE(line.size(), 80);
  QCOMPARE(columns(line, 1, 5), number_columns);
  QCOMPARE(columns(line, 6, 12), provisional_columns);
  QCOMPARE(columns(line, 13, 14), QString("  "));  // no discovery asterisk, no note
  QCOMPARE(columns(line, 15, 15), QString("C"));   // CCD
  QCOMPARE(columns(line, 16, 32), date_columns);
  QVERIFY(std::abs(read_date(columns(line, 16, 32)).msecsTo(observation.time)) <=
          432);  // half of 0.00001 day
  // Measured as a distance on the sky, so that 0h can stand for 359.99999999°. Half a last digit
  // is 0.0075 arc seconds in right ascension at the equator and 0.005 in declination, so the limit
  // leaves room for little more than rounding.
  const SkyPosition back{read_ra(columns(line, 33, 44)), read_dec(columns(line, 45, 56))};
  QVERIFY2(
      tovra::separation_arcsec(back, sky) < 0.008,
      qPrintable(columns(line, 33, 56) + QString(" is %1\" off").arg(tovra::separation_arcsec(back, sky))));
  // The sign must be written for positive declinations too; read_dec drops this column whatever it
  // holds.
  QVERIFY(columns(line, 45, 45) == "+" || columns(line, 45, 45) == "-");
  QCOMPARE(columns(line, 57, 77), QString(21, ' '));
  QCOMPARE(columns(line, 78, 80), QString("C51"));
}

void MpcReportTest::report_holds_header_and_lines_in_time_order() {
  const ReportDetails details{"568", "J. Smith", "2024 AB12"};
  // The later observation is passed first, so the order checked below has to come from the report.
  const QString text = tovra::mpc_report(details, {{utc("2024-03-01T22:20:00.000"), {150.01, 12.0}},
                                                   {utc("2024-03-01T22:10:00.000"), {150.0, 12.0}}});
  const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  // The header is compared whole and in order; NUM is the number of observations passed.
  QCOMPARE(lines.mid(0, 5), (QStringList{"COD 568", "OBS J. Smith", "MEA J. Smith",
                                         "ACK Tovra Comparator 2024 AB12", "NUM 2"}));
  // Five header lines and one line for each of the two observations.
  QCOMPARE(lines.size(), 7);
  QVERIFY(read_date(columns(lines[5], 16, 32)) < read_date(columns(lines[6], 16, 32)));
  // 150.0 belongs to the earlier time, which shows that each position moved along with its own
  // date.
  QCOMPARE(read_ra(columns(lines[5], 33, 44)), 150.0);
}

void MpcReportTest::ades_rows_read_back() {
  // The fourth value is the star catalogue, read back below from the astCat column.
  const ReportDetails details{"568", "J. Smith", "2024 AB12", "Gaia3"};
  const std::vector<Observation> observations = {
      {utc("2024-03-01T22:10:30.123"), {150.1234567, -12.3456789}},
      {utc("2024-03-01T22:20:30.456"), {150.1334567, -12.3356789}}};
  const QStringList lines = tovra::ades_report(details, observations).split('\n', Qt::SkipEmptyParts);
  QCOMPARE(lines.first(), QString("# version=2017"));
  QVERIFY(lines.contains("! mpcCode 568"));
  QVERIFY(lines.contains("! name J. Smith"));
  QStringList table;
  // Lines starting with # or ! are header; what is left is the row of column names and one row for
  // each observation.
  for (const QString& line : lines)
    if (!line.startsWith('#') && !line.startsWith('!')) table << line;
  QCOMPARE(table.size(), 3);
  QStringList names;
  // Fields are trimmed, so padding that lines up the columns is allowed.
  for (const QString& name : table[0].split('|')) names << name.trimmed();
  QCOMPARE(names, (QStringList{"provID", "mode", "stn", "obsTime", "ra", "dec", "astCat"}));
  for (int row = 0; row < 2; ++row) {
    QStringList fields;
    for (const QString& field : table[row + 1].split('|')) fields << field.trimmed();
    // ADES takes the designation as people write it, not the packed K24A12B of the 80-column line.
    QCOMPARE(fields.value(0), QString("2024 AB12"));
    QCOMPARE(fields.value(1), QString("CCD"));
    QCOMPARE(fields.value(2), QString("568"));
    QCOMPARE(QDateTime::fromString(fields.value(3), Qt::ISODateWithMs), observations[row].time);
    // Without the Z the time would be read as local, and the comparison above could still pass on
    // a machine set to UTC.
    QVERIFY(fields.value(3).endsWith('Z'));
    // Seven decimals are needed: 150.1234567 cut to 150.123457 would be off by 3e-7.
    QVERIFY(std::abs(fields.value(4).toDouble() - observations[row].position.ra) < 1e-7);
    QVERIFY(std::abs(fields.value(5).toDouble() - observations[row].position.dec) < 1e-7);
    QCOMPARE(fields.value(6), QString("Gaia3"));
  }
}

void MpcReportTest::designations_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("number");
  QTest::addColumn<QString>("provisional");
  // The ADES field name and its value with a blank between; empty where the text must be refused.
  QTest::addColumn<QString>("ades");
  QTest::newRow("small number") << "433"
                                << "00433"
                                << ""
                                << "permID 433";
  QTest::newRow("number in parentheses") << "(1)"
                                         << "00001"
                                         << ""
                                         << "permID 1";
  // Above 99999 the leading two digits become one character, with A for 10: 12 gives C, followed
  // by 3456.
  QTest::newRow("six-digit number") << "123456"
                                    << "C3456"
                                    << ""
                                    << "permID 123456";
  // From 620000 on, a tilde and four base-62 digits hold the excess: 620061 - 620000 = 61, whose
  // digit is z.
  QTest::newRow("number beyond 619999") << "620061"
                                        << "~000z"
                                        << ""
                                        << "permID 620061";
  // J stands for the century 19, then come the year 95, the half-month X, the cycle 00 and the
  // second letter A.
  QTest::newRow("provisional without cycle") << "1995 XA"
                                             << ""
                                             << "J95X00A"
                                             << "provID 1995 XA";
  QTest::newRow("provisional") << "2024 AB12"
                               << ""
                               << "K24A12B"
                               << "provID 2024 AB12";
  // A cycle of 418 splits into 41 and 8; counting on from a for 36, 41 is f, which gives "f8".
  QTest::newRow("provisional of cycle above 99") << "2007 TA418"
                                                 << ""
                                                 << "K07Tf8A"
                                                 << "provID 2007 TA418";
  // Seven characters just fill columns 6-12, so the name goes in unpacked.
  QTest::newRow("temporary") << "TVR0001"
                             << ""
                             << "TVR0001"
                             << "trkSub TVR0001";
  QTest::newRow("I is no half-month") << "2024 IA"
                                      << ""
                                      << ""
                                      << "";
  // Nine characters do not fit the seven columns of a temporary designation.
  QTest::newRow("too long") << "TOOLONG12"
                            << ""
                            << ""
                            << "";
  QTest::newRow("empty") << ""
                         << ""
                         << ""
                         << "";
}

void MpcReportTest::designations() {
  QFETCH(QString, text);
  QFETCH(QString, number);
  QFETCH(QString, provisional);
  QFETCH(QString, ades);
  const std::optional<tovra::Designation> d = tovra::parse_designation(text);
  QCOMPARE(bool(d), !ades.isEmpty());
  // A refused text has no fields to compare, and reading through the empty optional would be
  // undefined.
  if (!d) return;
  // The part that does not apply is an empty string here; the blanks seen in the finished line are
  // put in when it is built.
  QCOMPARE(d->packed_number, number);
  QCOMPARE(d->packed_provisional, provisional);
  QCOMPARE(d->ades_field + " " + d->ades_value, ades);
}

void MpcReportTest::details_problems_data() {
  // In the order code, observer, designation, catalogue; each row needs all four, as the test
  // reads them by index.
  QTest::addColumn<QStringList>("details");
  // A piece of the expected message, or empty where the details are to be accepted.
  QTest::addColumn<QString>("problem");
  QTest::newRow("complete") << QStringList{"568", "J. Smith", "433", "Gaia2"} << "";
  QTest::newRow("code lower case is taken") << QStringList{"c51", "J. Smith", "433", "Gaia2"} << "";
  QTest::newRow("code too long") << QStringList{"5688", "J. Smith", "433", "Gaia2"} << "observatory code";
  QTest::newRow("no code") << QStringList{"", "J. Smith", "433", "Gaia2"} << "observatory code";
  // An observer of blanks alone counts as missing.
  QTest::newRow("no observer") << QStringList{"568", "  ", "433", "Gaia2"} << "observer";
  QTest::newRow("bad designation") << QStringList{"568", "J. Smith", "2024 IA", "Gaia2"}
                                   << "not a designation";
  QTest::newRow("no catalogue") << QStringList{"568", "J. Smith", "433", ""} << "catalogue";
}

void MpcReportTest::details_problems() {
  QFETCH(QStringList, details);
  QFETCH(QString, problem);
  const QString found = tovra::details_problem({details[0], details[1], details[2], details[3]});
  // An empty `problem` needs its own branch, since every string contains the empty one and a
  // wrongly reported problem would pass.
  QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.contains(problem), qPrintable(found));
}

void MpcReportTest::motion_of_a_known_mover_data() {
  QTest::addColumn<SkyPosition>("start");
  QTest::addColumn<double>("rate");   // arc seconds a minute
  QTest::addColumn<double>("angle");  // degrees from north through east
  QTest::newRow("main belt, PA 110") << SkyPosition{150.0, 12.0} << 0.5 << 110.0;
  QTest::newRow("due north") << SkyPosition{150.0, 12.0} << 0.5 << 0.0;
  QTest::newRow("fast, due west") << SkyPosition{150.0, 12.0} << 12.0 << 270.0;
  // Starts 0.36 arc seconds short of 0h and moves about 30 east in ten minutes, so the marks lie
  // on both sides of the wrap.
  QTest::newRow("across 0h") << SkyPosition{359.9999, -5.0} << 3.0 << 85.0;
  // Only 360 arc seconds from the pole, north turns by nearly 3° along the 60 arc second track, so
  // the angle agrees only if it is taken at the first mark.
  QTest::newRow("near the pole") << SkyPosition{30.0, 89.9} << 2.0 << 200.0;
}

// Four marks ten minutes apart along a straight track on the sky give back its rate and angle.
void MpcReportTest::motion_of_a_known_mover() {
  QFETCH(SkyPosition, start);
  QFETCH(double, rate);
  QFETCH(double, angle);
  // A position angle runs from north through east, so east takes the sine: 0.5 at 110° is 0.470
  // east and -0.171 north.
  const double east = rate * std::sin(angle * M_PI / 180), north = rate * std::cos(angle * M_PI / 180);
  const QDateTime t0 = utc("2024-03-01T22:00:00.000");
  std::vector<tovra::SkyMark> marks;
  // Rates are per minute and marks ten minutes apart, hence 10 * k minutes and 600 * k seconds.
  for (int k = 0; k < 4; ++k)
    marks.push_back({offset_sky(start, east * 10 * k, north * 10 * k), t0.addSecs(600 * k)});
  marks.push_back({start, {}});  // a mark without a time takes no part
  const std::optional<tovra::SkyMotion> motion = tovra::sky_motion(marks);
  QVERIFY(motion);
  QVERIFY2(std::abs(motion->arcsec_per_minute - rate) < 1e-6 * rate + 1e-9,
           qPrintable(QString::number(motion->arcsec_per_minute, 'g', 12)));
  // Brings the difference into -180 to 180, so that 359.999 measured for due north is 0.001 off,
  // not 359.999.
  const double off = std::remainder(motion->position_angle - angle, 360.0);
  QVERIFY2(std::abs(off) < 0.01, qPrintable(QString::number(motion->position_angle, 'f', 4)));
  // Checked on its own because the remainder above would take 360 or a negative angle for a match.
  QVERIFY(motion->position_angle >= 0 && motion->position_angle < 360);
  // One time only: no motion.
  QVERIFY(!tovra::sky_motion({marks[0], {marks[1].position, marks[0].time}}));
}

// Nothing here needs a window, so the test runs on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(MpcReportTest)
#include "test_mpc_report.moc"
