// When a marked image was exposed.  Read here so that a mark carries its time; the set may later
// hold each image's time itself, and this is the one place that would then take it from there.

#include <QFile>

#include "codecs/exposure_time.h"
#include "codecs/picture_codec.h"
#include "imaging/picture_data.h"
#include "objects/object_marks.h"
#include "pictures/pictures.h"

namespace {

constexpr int fits_block = 2880;
constexpr int fits_card = 80;
constexpr int header_blocks_read = 64;           // a primary header longer than this says no time
constexpr qint64 exif_file_limit = 512LL << 20;  // larger JPEG or TIFF files are not read for it

// The cards of the primary header of the FITS file at `path`, up to its END card.
QStringList fits_header_cards(QFile& file) {
  QStringList cards;
  for (int block = 0; block < header_blocks_read; ++block) {
    const QByteArray bytes = file.read(fits_block);
    if (bytes.size() < fits_block) break;
    for (int at = 0; at < fits_block; at += fits_card) {
      const QString card = QString::fromLatin1(bytes.constData() + at, fits_card);
      if (card.startsWith(QLatin1String("END     "))) return cards;
      cards << card;
    }
  }
  return cards;
}

std::optional<tovra::ExposureTime> time_from_file(const QString& path) {
  const tovra::PictureKind kind = tovra::picture_kind_for_path(path);
  QFile file(path);
  if (kind == tovra::PictureKind::none || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  if (kind == tovra::PictureKind::fits) return tovra::fits_exposure_time(fits_header_cards(file));
  if ((kind != tovra::PictureKind::jpeg && kind != tovra::PictureKind::tiff) || file.size() > exif_file_limit)
    return std::nullopt;
  return tovra::exif_exposure_time(file.readAll());
}

std::optional<tovra::ExposureTime> record_time(const t_picture& record) {
  // Read as the image joined the set, before any cut.
  if (record.time) return record.time;
  if (const tovra::Picture* picture = record.picture.get()) {
    if (picture->data() && !picture->data()->fits.cards.isEmpty())
      return tovra::fits_exposure_time(picture->data()->fits.cards);
    const tovra::PictureKind kind = picture->kind();
    if ((kind == tovra::PictureKind::jpeg || kind == tovra::PictureKind::tiff) &&
        !picture->original().isEmpty())
      return tovra::exif_exposure_time(picture->original());
  }
  return time_from_file(record.dir + record.name);
}

}  // namespace

QDateTime object_exposure_time(const t_picture& record) {
  const auto time = record_time(record);
  if (!time || !time->has_time_of_day) return {};
  return time->mid;
}
