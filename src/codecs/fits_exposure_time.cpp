// The exposure time from FITS header cards: DATE-OBS, TIME-OBS or UT, EXPTIME or EXPOSURE.

#include <QDateTime>

#include "codecs/exposure_time.h"
#include "codecs/exposure_time_parts.h"
#include "codecs/fits_card_values.h"

namespace tovra {

namespace {

using exposure_parts::take_digits;
using exposure_parts::take_fraction_msecs;
using fits_values::card_field;
using fits_values::number_value;
using fits_values::string_value;

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, msecs = 0;
};

// "hh:mm:ss" with an optional fraction of a second, at `pos`; a second of 60 is a leap second.
std::optional<TimeOfDay> take_time_of_day(QStringView text, qsizetype& pos) {
  const auto hour = take_digits(text, pos, 2);
  if (!hour || pos >= text.size() || text[pos++] != u':') return std::nullopt;
  const auto minute = take_digits(text, pos, 2);
  if (!minute || pos >= text.size() || text[pos++] != u':') return std::nullopt;
  const auto second = take_digits(text, pos, 2);
  if (!second) return std::nullopt;
  const auto msecs = take_fraction_msecs(text, pos);
  if (!msecs || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  return TimeOfDay{*hour, *minute, *second, *msecs};
}

struct ObservationDate {
  QDate date;
  std::optional<TimeOfDay> time;
};

// The old form DD/MM/YY, which only ever meant the years 1900 to 1999.
std::optional<ObservationDate> old_date(QStringView text) {
  qsizetype pos = 0;
  const auto day = take_digits(text, pos, 2);
  if (!day || pos >= text.size() || text[pos++] != u'/') return std::nullopt;
  const auto month = take_digits(text, pos, 2);
  if (!month || pos >= text.size() || text[pos++] != u'/') return std::nullopt;
  const auto year = take_digits(text, pos, 2);
  if (!year || pos != text.size()) return std::nullopt;
  return ObservationDate{QDate(1900 + *year, *month, *day), std::nullopt};
}

// YYYY-MM-DD, optionally followed by "T" (or a space) and a time of day, and a "Z" that some writers
// add though UTC is implied.
std::optional<ObservationDate> iso_date(QStringView text) {
  qsizetype pos = 0;
  const auto year = take_digits(text, pos, 4);
  if (!year || pos >= text.size() || text[pos++] != u'-') return std::nullopt;
  const auto month = take_digits(text, pos, 2);
  if (!month || pos >= text.size() || text[pos++] != u'-') return std::nullopt;
  const auto day = take_digits(text, pos, 2);
  if (!day) return std::nullopt;
  ObservationDate result{QDate(*year, *month, *day), std::nullopt};
  if (pos < text.size() && (text[pos] == u'T' || text[pos] == u' ')) {
    result.time = take_time_of_day(text, ++pos);
    if (!result.time) return std::nullopt;
    if (pos < text.size() && text[pos] == u'Z') ++pos;
  }
  if (pos != text.size()) return std::nullopt;
  return result;
}

// TIME-OBS, or else UT, completing a DATE-OBS that holds only the day.
std::optional<TimeOfDay> separate_time_of_day(const QStringList& cards) {
  for (const auto keyword : {QLatin1StringView("TIME-OBS"), QLatin1StringView("UT")}) {
    const auto field = card_field(cards, keyword);
    const auto text = field ? string_value(*field) : std::nullopt;
    if (!text) continue;
    qsizetype pos = 0;
    auto time = take_time_of_day(*text, pos);
    return pos == text->size() ? time : std::nullopt;
  }
  return std::nullopt;
}

std::optional<double> exposure_length(const QStringList& cards) {
  for (const auto keyword : {QLatin1StringView("EXPTIME"), QLatin1StringView("EXPOSURE")}) {
    if (const auto field = card_field(cards, keyword)) return number_value(*field);
  }
  return std::nullopt;
}

}  // namespace

std::optional<ExposureTime> fits_exposure_time(const QStringList& cards) {
  const auto field = card_field(cards, QLatin1StringView("DATE-OBS"));
  const auto text = field ? string_value(*field) : std::nullopt;
  if (!text) return std::nullopt;
  auto observed = text->contains(u'/') ? old_date(*text) : iso_date(*text);
  if (!observed || !observed->date.isValid()) return std::nullopt;
  if (!observed->time) observed->time = separate_time_of_day(cards);
  const TimeOfDay t = observed->time.value_or(TimeOfDay{});
  const QDate& d = observed->date;
  const auto start =
      exposure_parts::make_time(d.year(), d.month(), d.day(), t.hour, t.minute, t.second, t.msecs);
  if (!start) return std::nullopt;
  return exposure_parts::exposure_from(*start, exposure_length(cards), true, observed->time.has_value());
}

}  // namespace tovra
