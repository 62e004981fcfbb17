#pragma once
// When a picture was exposed, read from the file itself: the FITS header's DATE-OBS (with TIME-OBS or
// UT when it holds only a date) and EXPTIME or EXPOSURE, or a JPEG or TIFF file's EXIF
// DateTimeOriginal, SubSecTimeOriginal and ExposureTime.  These readers take outside input: any value
// that is missing or malformed gives no time stamp, never an exception.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "imaging/picture.h"

namespace tovra {

struct ExposureTime {
  // Both times are held with Qt::UTC so that arithmetic on them meets no daylight-saving gaps.  When
  // `utc` is false they are the camera's own clock, whose zone the file does not say (EXIF without an
  // OffsetTimeOriginal tag), and must not be shown as UTC.
  QDateTime start;
  // The middle of the exposure: start plus half its length, or the start when the length is unknown.
  QDateTime mid;
  bool has_exposure_length = false;
  bool utc = true;
  // False when the file gives only the day (a FITS DATE-OBS without a time and no TIME-OBS or UT):
  // `start` is then that day's midnight and only its date means anything.
  bool has_time_of_day = true;
};

// The exposure time of a picture of `kind`: from `fits_cards` (80-character header records) for
// FITS, XISF and camera raw files (the camera's own clock, not UTC), from the EXIF block in `file_bytes` for
// JPEG and TIFF; nullopt for other kinds and for a file that does not say, or says it in a malformed value.
std::optional<ExposureTime> read_exposure_time(PictureKind kind, const QByteArray& file_bytes,
                                               const QStringList& fits_cards);

// DATE-OBS in the forms YYYY-MM-DD, YYYY-MM-DDThh:mm:ss[.s...] and the old DD/MM/YY (19YY), taken as
// UTC; a date alone is completed by TIME-OBS or UT (hh:mm:ss[.s...]).  EXPTIME, or else EXPOSURE, in
// seconds gives the mid-exposure time; a malformed or negative length is treated as unknown.
std::optional<ExposureTime> fits_exposure_time(const QStringList& cards);

// EXIF DateTimeOriginal ("YYYY:MM:DD hh:mm:ss") of a JPEG or TIFF file, refined by SubSecTimeOriginal
// and ExposureTime.  Local camera time (utc false) unless OffsetTimeOriginal gives the zone, in which
// case the times are converted to UTC.
std::optional<ExposureTime> exif_exposure_time(const QByteArray& file_bytes);

// "2024-03-01 22:10:30 UTC": the mid-exposure time rounded to the second, " UTC" only when the time
// is known to be UTC; "2024-03-01 UTC" for a day without a time.
QString format_exposure_time(const ExposureTime& time);

}  // namespace tovra
