#include "imaging/sky/mpc_report.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

const QString base62 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// A minor planet's number in the 80-column lines' five columns: 00433, A0000 (100000), and from
// 620000 on "~" with four base-62 digits.
QString packed_number(qint64 number) {
  if (number < 100000) return QString("%1").arg(number, 5, 10, QChar('0'));
  if (number < 620000)
    return base62[int(number / 10000)] + QString("%1").arg(number % 10000, 4, 10, QChar('0'));
  QString digits;
  for (qint64 rest = number - 620000, i = 0; i < 4; ++i, rest /= 62) digits.prepend(base62[int(rest % 62)]);
  return "~" + digits;
}

// "2024 AB12" packed as "K24A12B": the century letter, the year in the century, the half-month
// letter, the cycle in two characters, the letter of the order.
QString packed_provisional(int year, QChar half_month, QChar order, int cycle) {
  const QChar century = base62[year / 100];
  const QString cycle_text = base62[cycle / 10] + QString::number(cycle % 10);
  return century + QString("%1").arg(year % 100, 2, 10, QChar('0')) + half_month + cycle_text + order;
}

// The day of `time` (UTC) with its fraction to five decimals, rounded as a whole so that a time
// just before midnight rounds into the next day: "2024 03 01.92396".
QString mpc_date(const QDateTime& time) {
  constexpr qint64 per_day = 100000;  // units of 0.864 s, which divide the day exactly
  const qint64 units = std::llround(double(time.toMSecsSinceEpoch()) / 864.0);
  const qint64 day = units >= 0 ? units / per_day : -((-units + per_day - 1) / per_day);
  const QDate date = QDate(1970, 1, 1).addDays(day);
  return QString("%1 %2 %3.%4")
      .arg(date.year(), 4, 10, QChar('0'))
      .arg(date.month(), 2, 10, QChar('0'))
      .arg(date.day(), 2, 10, QChar('0'))
      .arg(units - day * per_day, 5, 10, QChar('0'));
}

// "HH MM SS.sss", rounded as a whole to a thousandth of a second of time.
QString mpc_ra(double degrees) {
  constexpr qint64 day_ms = 24 * 3600 * 1000;
  qint64 ms = std::llround(degrees / 15 * 3600 * 1000) % day_ms;
  if (ms < 0) ms += day_ms;
  return QString("%1 %2 %3.%4")
      .arg(ms / 3600000, 2, 10, QChar('0'))
      .arg(ms / 60000 % 60, 2, 10, QChar('0'))
      .arg(ms / 1000 % 60, 2, 10, QChar('0'))
      .arg(ms % 1000, 3, 10, QChar('0'));
}

// "sDD MM SS.ss", rounded as a whole to a hundredth of an arc second.
QString mpc_dec(double degrees) {
  const qint64 cs = std::llround(std::abs(degrees) * 3600 * 100);
  return QString("%1%2 %3 %4.%5")
      .arg(degrees < 0 && cs > 0 ? '-' : '+')
      .arg(cs / 360000, 2, 10, QChar('0'))
      .arg(cs / 6000 % 60, 2, 10, QChar('0'))
      .arg(cs / 100 % 60, 2, 10, QChar('0'))
      .arg(cs % 100, 2, 10, QChar('0'));
}

void sort_by_time(std::vector<Observation>& observations) {
  std::stable_sort(observations.begin(), observations.end(),
                   [](const Observation& a, const Observation& b) { return a.time < b.time; });
}

}  // namespace

std::optional<Designation> parse_designation(const QString& text) {
  const QString t = text.trimmed();
  static const QRegularExpression number("^\\(?([0-9]{1,7})\\)?$");
  static const QRegularExpression provisional(
      "^(1[89][0-9]{2}|20[0-9]{2}) ([A-HJ-Y])([A-HJ-Z])([0-9]{0,3})$");
  static const QRegularExpression temporary("^[A-Za-z0-9]{1,7}$");
  if (const auto m = number.match(t); m.hasMatch()) {
    const qint64 n = m.captured(1).toLongLong();
    if (n < 1 || n > 620000 + 62LL * 62 * 62 * 62 - 1) return std::nullopt;
    return Designation{packed_number(n), {}, "permID", QString::number(n)};
  }
  if (const auto m = provisional.match(t); m.hasMatch()) {
    const int cycle = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    if (cycle > 619) return std::nullopt;
    return Designation{{},
                       packed_provisional(m.captured(1).toInt(), m.captured(2)[0], m.captured(3)[0], cycle),
                       "provID",
                       t};
  }
  if (temporary.match(t).hasMatch()) return Designation{{}, t, "trkSub", t};
  return std::nullopt;
}

QString details_problem(const ReportDetails& details) {
  static const QRegularExpression code("^[A-Z0-9][0-9][0-9A-Z]$");
  static const QRegularExpression catalog("^[A-Za-z0-9_]{1,16}$");
  if (!code.match(details.observatory_code.trimmed().toUpper()).hasMatch())
    return "The observatory code must be the three characters the Minor Planet Center gave the site "
           "(such as 568 or C51).";
  if (details.observer.trimmed().isEmpty()) return "The observer's name is missing.";
  if (!parse_designation(details.designation))
    return QString(
               "\"%1\" is not a designation: give a number (433), a provisional designation "
               "(2024 AB12) or a temporary one of up to seven letters and digits (TVR0001).")
        .arg(details.designation.trimmed());
  if (!catalog.match(details.catalog.trimmed()).hasMatch())
    return "The reference catalogue must be named as ADES names it (such as Gaia2).";
  return {};
}

QString mpc_line(const ReportDetails& details, const Observation& observation) {
  const Designation d = *parse_designation(details.designation);
  QString line = d.packed_number.leftJustified(5, ' ') + d.packed_provisional.leftJustified(7, ' ');
  line += "  C";  // no discovery asterisk, no note; a CCD observation
  line += mpc_date(observation.time.toUTC()) + ' ';
  line += mpc_ra(observation.position.ra);
  line += mpc_dec(observation.position.dec);
  line += QString(21, ' ');  // columns 57-77: no magnitude or band
  line += details.observatory_code.trimmed().toUpper();
  return line;
}

QString mpc_report(const ReportDetails& details, std::vector<Observation> observations) {
  sort_by_time(observations);
  const QString observer = details.observer.trimmed();
  QString text = "COD " + details.observatory_code.trimmed().toUpper() + "\n";
  text += "OBS " + observer + "\n";
  text += "MEA " + observer + "\n";
  text += "ACK Tovra Comparator " + details.designation.trimmed() + "\n";
  text += QString("NUM %1\n").arg(observations.size());
  for (const Observation& o : observations) text += mpc_line(details, o) + "\n";
  return text;
}

QString ades_report(const ReportDetails& details, std::vector<Observation> observations) {
  sort_by_time(observations);
  const Designation d = *parse_designation(details.designation);
  const QString observer = details.observer.trimmed();
  QString text = "# version=2017\n";
  text += "# observatory\n! mpcCode " + details.observatory_code.trimmed().toUpper() + "\n";
  text += "# submitter\n! name " + observer + "\n";
  text += "# observers\n! name " + observer + "\n";
  text += "# measurers\n! name " + observer + "\n";
  const QStringList names = {d.ades_field, "mode", "stn", "obsTime", "ra", "dec", "astCat"};
  QList<QStringList> rows;
  for (const Observation& o : observations)
    rows.append({d.ades_value, "CCD", details.observatory_code.trimmed().toUpper(),
                 o.time.toUTC().toString("yyyy-MM-ddThh:mm:ss.zzzZ"), QString::number(o.position.ra, 'f', 7),
                 QString::asprintf("%+.7f", o.position.dec), details.catalog.trimmed()});
  // Columns padded to one width each, as PSV allows, so the file reads as a table.
  QList<int> widths;
  for (const QString& name : names) widths.append(int(name.size()));
  for (const QStringList& row : rows)
    for (int i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], int(row[i].size()));
  const auto joined = [&widths](const QStringList& fields) {
    QStringList padded;
    for (int i = 0; i < fields.size(); ++i)
      padded << (i + 1 == fields.size() ? fields[i] : fields[i].leftJustified(widths[i], ' '));
    return padded.join('|') + "\n";
  };
  text += joined(names);
  for (const QStringList& row : rows) text += joined(row);
  return text;
}

}  // namespace tovra
