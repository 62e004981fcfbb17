/*
 * Pure functions without shared state: one moves the list position, the others take the interval
 * from typed text to a number to a timer period.
 */
#include "playback/playback_rules.h"

#include <algorithm>
#include <limits>

namespace tovra {

int step_index(int current, int count, bool backwards) {
  if (count <= 0) return -1;
  if (backwards) return current <= 0 ? count - 1 : current - 1;
  return current >= count - 1 ? 0 : current + 1;
}

namespace {
// QChar::isDigit would also accept digits of other scripts, which the arithmetic in str_to_int
// cannot convert.
bool is_decimal_digit(QChar c) {
  return c >= u'0' && c <= u'9';
}
}  // namespace

QString parsed_interval_text(const QString& text) {
  return std::all_of(text.begin(), text.end(), is_decimal_digit) ? text : QStringLiteral("1");
}

qint32 str_to_int(const QString& text) {
  const auto fail = [&] {
    return ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
  };
  qsizetype i = 0;
  const bool negative = !text.isEmpty() && text[0] == u'-';
  if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) i = 1;
  if (i == text.size()) throw fail();
  // Accumulated as a magnitude so that the most negative value is reachable.
  const qint64 limit =
      negative ? qint64(std::numeric_limits<qint32>::max()) + 1 : std::numeric_limits<qint32>::max();
  qint64 value = 0;
  for (; i < text.size(); ++i) {
    if (!is_decimal_digit(text[i])) throw fail();
    value = value * 10 + (text[i].unicode() - u'0');
    // Checked after each digit, so a long text fails before the 64-bit value can overflow.
    // 2147483648 fails, while -2147483648 passes.
    if (value > limit) throw fail();
  }
  return qint32(negative ? -value : value);
}

quint32 timer_period(qint32 count, int scale) {
  // Multiplied in 64 bits: 3000000 units of 1000 make 3000000000, too large for a signed 32-bit
  // product yet a valid period.
  const qint64 product = qint64(count) * scale;
  return quint32(std::clamp<qint64>(product, 0, std::numeric_limits<quint32>::max()));
}

}  // namespace tovra
