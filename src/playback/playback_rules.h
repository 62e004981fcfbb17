#pragma once
// The rules of stepping and timed playback that need no window: where a step lands, what the
// interval field keeps of a typed text, how its text becomes a number, and the timer's period.

#include <QString>
#include <QtGlobal>
#include <stdexcept>

namespace tovra {

// A text that is not a signed 32-bit decimal integer; the message quotes the text.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The entry a step from `current` reaches in a list of `count` entries, wrapping at both ends.
// With no current entry (-1) a step forwards reaches the first entry and a step backwards the
// last.  -1 when the list is empty.
int step_index(int current, int count, bool backwards);

// What the interval field holds after a change to `text`: "1" when the text has any character
// other than the digits 0 to 9, otherwise the text itself (an empty text stays empty).
QString parsed_interval_text(const QString& text);

// `text` as a signed 32-bit decimal integer (an optional sign, then digits).  Throws
// ConversionError for an empty text, any other character, or a number out of range.
qint32 str_to_int(const QString& text);

// The timer's period in milliseconds for `count` units of `scale` milliseconds each: clamped to
// the largest unsigned 32-bit period when the product is larger, and to 0 when it is negative.
quint32 timer_period(qint32 count, int scale);

}  // namespace tovra
