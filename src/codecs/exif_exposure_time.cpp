// The exposure time from a JPEG or TIFF file's EXIF block, read with Exiv2.

#include <QDateTime>
#include <mutex>

// Exiv2 0.27 still declares its owning pointers as std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include "codecs/exposure_time.h"
#include "codecs/exposure_time_parts.h"

namespace tovra {

namespace {

using exposure_parts::take_digits;

// Exiv2's one-time set-up: its XMP parser must be initialised before threads use it, and its
// warnings about damaged files would otherwise go to standard error.
void initialise_exiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::XmpParser::initialize();
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  });
}

// The text of an EXIF tag, without the NULs and spaces that pad it; empty when the tag is absent.
QString tag_text(const Exiv2::ExifData& exif, const char* key) {
  const auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it == exif.end()) return {};
  return QString::fromStdString(it->toString()).remove(QChar(0)).trimmed();
}

// "YYYY:MM:DD hh:mm:ss" with the fraction of a second from SubSecTimeOriginal; cameras with an unset
// clock write blanks or zeros, which give no date.
std::optional<QDateTime> original_time(const QString& text, const QString& subseconds) {
  QStringView view(text);
  qsizetype pos = 0;
  int fields[6];
  for (int i = 0; i < 6; ++i) {
    const auto value = take_digits(view, pos, i == 0 ? 4 : 2);
    if (!value) return std::nullopt;
    fields[i] = *value;
    const QChar separator = i == 2 ? u' ' : u':';
    if (i < 5 && (pos >= view.size() || view[pos++] != separator)) return std::nullopt;
  }
  if (pos != view.size()) return std::nullopt;
  const int msecs = exposure_parts::fraction_digits_msecs(subseconds).value_or(0);
  return exposure_parts::make_time(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], msecs);
}

// OffsetTimeOriginal ("+01:00", "-05:30") in seconds east of UTC, or nullopt.
std::optional<int> zone_offset(const QString& text) {
  QStringView view(text);
  if (view.size() != 6 || (view[0] != u'+' && view[0] != u'-') || view[3] != u':') return std::nullopt;
  qsizetype pos = 1;
  const auto hours = take_digits(view, pos, 2);
  pos = 4;
  const auto minutes = take_digits(view, pos, 2);
  if (!hours || !minutes || *hours > 14 || *minutes > 59) return std::nullopt;
  return (view[0] == u'-' ? -1 : 1) * (*hours * 3600 + *minutes * 60);
}

std::optional<double> exposure_seconds(const Exiv2::ExifData& exif) {
  const auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.ExposureTime"));
  if (it == exif.end() || it->count() < 1) return std::nullopt;
  const Exiv2::Rational r = it->toRational(0);
  if (r.second == 0) return std::nullopt;
  return double(r.first) / r.second;
}

std::optional<ExposureTime> exposure_from_exif(const Exiv2::ExifData& exif) {
  QString text = tag_text(exif, "Exif.Photo.DateTimeOriginal");
  // TIFF/EP writers put the tag in the first IFD instead.
  if (text.isEmpty()) text = tag_text(exif, "Exif.Image.DateTimeOriginal");
  auto start = original_time(text, tag_text(exif, "Exif.Photo.SubSecTimeOriginal"));
  if (!start) return std::nullopt;
  const auto offset = zone_offset(tag_text(exif, "Exif.Photo.OffsetTimeOriginal"));
  if (offset) *start = start->addSecs(-*offset);
  return exposure_parts::exposure_from(*start, exposure_seconds(exif), offset.has_value());
}

}  // namespace

std::optional<ExposureTime> exif_exposure_time(const QByteArray& file_bytes) {
  if (file_bytes.isEmpty()) return std::nullopt;
  initialise_exiv2();
  try {
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file_bytes.constData()),
                                           long(file_bytes.size()));
    if (!image.get()) return std::nullopt;
    image->readMetadata();
    return exposure_from_exif(image->exifData());
  } catch (...) {
    // A damaged or foreign file: Exiv2 reports it by exceptions of its own and of the standard library.
    return std::nullopt;
  }
}

}  // namespace tovra

#pragma GCC diagnostic pop
