#include "sky/record_sky.h"

#include <QRegularExpression>

#include "pictures/pictures.h"

namespace {

// The map from the FITS pixels of the record's picture as it is to those of its picture as
// loaded.  Linear data carries its own (the origin of its cuts and its resampling); an 8-bit
// picture's comes from the record: its resampling, or the shift of its cut.
tovra::FitsHeader::Placement to_loaded(const t_picture& record) {
  const tovra::Picture& picture = *record.picture;
  if (const tovra::PictureData* data = picture.data()) {
    const double ox = double(data->fits.origin_x), oy = double(data->fits.origin_y);
    if (!data->fits.resampled) return {1, 0, 0, 1, ox, oy};
    const tovra::FitsHeader::Placement& p = *data->fits.resampled;
    return {p.m11, p.m12, p.m21, p.m22, p.m11 * ox + p.m12 * oy + p.dx, p.m21 * ox + p.m22 * oy + p.dy};
  }
  tovra::Similarity map;
  if (record.resampled_from)
    map = *record.resampled_from;
  else if (record.point_in_cut)
    map = tovra::Similarity::shift(
        QPointF(double(record.x) - record.offset_left, double(record.y) - record.offset_top) -
        QPointF(*record.point_in_cut));
  return tovra::fits_placement_of(map, picture.height(), record.loaded_size.height());
}

}  // namespace

QStringList wcs_cards(const t_picture& record) {
  if (!record.solved_wcs.isEmpty()) return record.solved_wcs;
  if (record.picture && record.picture->data()) return record.picture->data()->fits.cards;
  return {};
}

std::optional<tovra::PlacedWcs> record_wcs(const t_picture& record) {
  if (!record.picture || record.loaded_size.isEmpty()) return std::nullopt;
  const QStringList cards = wcs_cards(record);
  if (cards.isEmpty()) return std::nullopt;
  std::shared_ptr<const tovra::SkyWcs> wcs = tovra::SkyWcs::shared_from_cards(cards);
  if (!wcs) return std::nullopt;
  return tovra::PlacedWcs{std::move(wcs), record.picture->height(), to_loaded(record)};
}

tovra::Picture exported_picture(const t_picture& record) {
  const tovra::PictureData* data = record.picture->data();
  if (record.solved_wcs.isEmpty() || !data || record.picture->kind() != tovra::PictureKind::fits)
    return *record.picture;
  // The file's own world coordinate keywords give way to the solved ones.
  static const QRegularExpression wcs_key(
      "^(WCSAXES|CTYPE\\d|CUNIT\\d|CRVAL\\d|CRPIX\\d|CDELT\\d|CROTA\\d|CD\\d_\\d|PC\\d_\\d|PV\\d_\\d+|"
      "LONPOLE|LATPOLE|RADESYS|EQUINOX|EPOCH|A_ORDER|B_ORDER|AP_ORDER|BP_ORDER|A_\\d+_\\d+|B_\\d+_\\d+|"
      "AP_\\d+_\\d+|BP_\\d+_\\d+)\\s*=");
  auto made = std::make_shared<tovra::PictureData>(*data);
  QStringList cards;
  for (const QString& card : data->fits.cards)
    if (!wcs_key.match(card).hasMatch()) cards << card;
  // The file's structure is the encoder's to write, whatever a solver's header held.
  static const QRegularExpression structural(
      "^(SIMPLE|BITPIX|NAXIS\\d*|EXTEND|XTENSION|PCOUNT|GCOUNT|BZERO|BSCALE|END)\\b");
  for (const QString& card : record.solved_wcs)
    if (!structural.match(card).hasMatch()) cards << card;
  made->fits.cards = cards;
  tovra::Picture picture = *record.picture;
  picture.replace_data(std::move(made));
  return picture;
}

std::optional<tovra::SkyPosition> mark_sky(const t_picture& record) {
  if (!record.object_mark || !record.picture) return std::nullopt;
  const std::optional<tovra::PlacedWcs> placed = record_wcs(record);
  if (!placed) return std::nullopt;
  // The mark is held in the pixels that the record's point counts: those of the picture as loaded
  // while the picture is a cut with its point, else those of the picture as it is.
  if (!record.point_in_cut) return placed->sky_at(*record.object_mark);
  return placed->wcs->sky_at(tovra::fits_pixel(*record.object_mark, record.loaded_size.height()));
}
