#pragma once
// Pieces shared by the FITS and EXIF time stamp readers.

#include <QDateTime>
#include <QStringView>
#include <optional>

#include "codecs/exposure_time.h"

namespace tovra::exposure_parts {

// Reads exactly `count` decimal digits of `text` at `pos` and moves past them; nullopt (and `pos`
// unchanged) when they are not all there.
std::optional<int> take_digits(QStringView text, qsizetype& pos, int count);

// Reads "." and one or more digits at `pos` (a decimal fraction of a second), moving past them, and
// gives it in milliseconds, rounded; 0 when `pos` holds no '.'; nullopt for a '.' without digits.
std::optional<int> take_fraction_msecs(QStringView text, qsizetype& pos);

// The milliseconds of a fraction of a second written as its digits alone ("5" is half a second);
// nullopt unless `digits` is one or more decimal digits.
std::optional<int> fraction_digits_msecs(QStringView digits);

// A UTC-held date and time of day; `second` may be 60 (a leap second runs into the next minute).
// nullopt for an impossible date or time.
std::optional<QDateTime> make_time(int year, int month, int day, int hour, int minute, int second, int msecs);

// The exposure time for `start`, with the middle set from `length_seconds` when it is known.
ExposureTime exposure_from(const QDateTime& start, std::optional<double> length_seconds, bool utc,
                           bool has_time_of_day = true);

// Whether `seconds` is usable as an exposure length: finite, not negative, and below a year (larger
// values are corrupt, and would overflow the millisecond arithmetic).
bool plausible_exposure_length(double seconds);

}  // namespace tovra::exposure_parts
