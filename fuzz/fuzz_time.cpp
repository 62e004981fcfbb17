// The time stamp readers: any input must give a time stamp or none, without an exception, a crash,
// a read or write out of bounds, undefined behaviour or a hang.  The first byte chooses the reader:
// even, the input's bytes are a JPEG or TIFF file whose EXIF block Exiv2 reads; odd, they are FITS
// header cards of 80 characters (the last one padded) read for DATE-OBS, TIME-OBS, UT, EXPTIME and
// EXPOSURE.  A time stamp found is formatted as the window shows it.

#include <QStringList>
#include <cstdint>

#include "codecs/exposure_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  std::optional<tovra::ExposureTime> time;
  if (data[0] % 2 == 0) {
    time = tovra::read_exposure_time(data[0] % 4 == 0 ? tovra::PictureKind::jpeg : tovra::PictureKind::tiff,
                                     bytes, {});
  } else {
    QStringList cards;
    for (qsizetype at = 0; at < bytes.size(); at += 80)
      cards << QString::fromLatin1(bytes.mid(at, 80)).leftJustified(80);
    time = tovra::read_exposure_time(tovra::PictureKind::fits, {}, cards);
  }
  if (time) tovra::format_exposure_time(*time);
  return 0;
}
