// Choosing the time stamp reader by picture kind, the shared parsing pieces, and the display form.

#include "codecs/exposure_time.h"

#include <QDate>
#include <QTime>
#include <cmath>

#include "codecs/exposure_time_parts.h"

namespace tovra {

namespace exposure_parts {

std::optional<int> take_digits(QStringView text, qsizetype& pos, int count) {
  if (pos < 0 || text.size() - pos < count) return std::nullopt;
  int value = 0;
  for (int i = 0; i < count; ++i) {
    const QChar c = text[pos + i];
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
  }
  pos += count;
  return value;
}

std::optional<int> fraction_digits_msecs(QStringView digits) {
  if (digits.isEmpty()) return std::nullopt;
  double fraction = 0;
  double scale = 0.1;
  for (const QChar c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    fraction += (c.unicode() - u'0') * scale;
    scale /= 10;
  }
  return int(std::lround(fraction * 1000));
}

std::optional<int> take_fraction_msecs(QStringView text, qsizetype& pos) {
  if (pos >= text.size() || text[pos] != u'.') return 0;
  qsizetype end = pos + 1;
  while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
  const auto msecs = fraction_digits_msecs(text.sliced(pos + 1, end - pos - 1));
  if (msecs) pos = end;
  return msecs;
}

std::optional<QDateTime> make_time(int year, int month, int day, int hour, int minute, int second,
                                   int msecs) {
  const QDate date(year, month, day);
  if (!date.isValid() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  // The seconds are added rather than set so that a leap second (60) carries into the next minute,
  // as a rounded fraction (59.9996) carries into the next second.
  return QDateTime(date, QTime(hour, minute), Qt::UTC).addMSecs(qint64(second) * 1000 + msecs);
}

bool plausible_exposure_length(double seconds) {
  return std::isfinite(seconds) && seconds >= 0 && seconds < 366.0 * 24 * 3600;
}

ExposureTime exposure_from(const QDateTime& start, std::optional<double> length_seconds, bool utc,
                           bool has_time_of_day) {
  ExposureTime time;
  time.start = start;
  time.utc = utc;
  time.has_time_of_day = has_time_of_day;
  time.has_exposure_length = length_seconds && plausible_exposure_length(*length_seconds);
  time.mid = time.has_exposure_length ? start.addMSecs(std::llround(*length_seconds * 500)) : start;
  return time;
}

}  // namespace exposure_parts

std::optional<ExposureTime> read_exposure_time(PictureKind kind, const QByteArray& file_bytes,
                                               const QStringList& fits_cards) {
  switch (kind) {
    case PictureKind::fits:
    case PictureKind::xisf:
      return fits_exposure_time(fits_cards);
    case PictureKind::raw:
      // The raw reader writes the camera's clock as DATE-OBS; its zone is unknown.
      if (std::optional<ExposureTime> time = fits_exposure_time(fits_cards)) {
        time->utc = false;
        return time;
      }
      return std::nullopt;
    case PictureKind::jpeg:
    case PictureKind::tiff:
      return exif_exposure_time(file_bytes);
    default:
      return std::nullopt;
  }
}

QString format_exposure_time(const ExposureTime& time) {
  const QString zone = time.utc ? QStringLiteral(" UTC") : QString();
  if (!time.has_time_of_day) return time.start.toString(QStringLiteral("yyyy-MM-dd")) + zone;
  // Rounded to the nearest second, with floor division so that times before 1970 round the same way.
  const qint64 msecs = time.mid.toMSecsSinceEpoch() + 500;
  const qint64 seconds = msecs / 1000 - (msecs % 1000 < 0 ? 1 : 0);
  const QDateTime rounded = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
  return rounded.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + zone;
}

}  // namespace tovra
