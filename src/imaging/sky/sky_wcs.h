#pragma once
// Sky coordinates of a picture: its world coordinate system read from FITS header cards through
// wcslib (every projection wcslib knows, with SIP distortion when the header has it), and the
// place of a picture that Align cut or resampled in the pixels of the picture as loaded.
//
// A header whose celestial keywords are broken (a singular CD or PC matrix, an unknown projection,
// axes that are not right ascension and declination) gives no WCS: the picture has no sky
// coordinates and is otherwise shown and handled as before.

#include <QPointF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "imaging/picture_data.h"
#include "imaging/registration/similarity.h"

namespace tovra {

// A place on the sky in degrees: right ascension 0 to 360, declination -90 to 90 (the header's own
// equatorial frame, ICRS for the solved and the usual headers).
struct SkyPosition {
  double ra = 0;
  double dec = 0;
};

// The angle between two places on the sky, in arc seconds.
double separation_arcsec(const SkyPosition& a, const SkyPosition& b);

class SkyWcs {
 public:
  // The WCS of `cards` (80-character header records; NAXISn need not be among them), or nullopt
  // when they hold no usable celestial WCS.  `problem`, when given, tells why there is none.
  static std::optional<SkyWcs> from_cards(const QStringList& cards, QString* problem = nullptr);
  // As from_cards, shared: the same cards asked for again are not parsed again.
  static std::shared_ptr<const SkyWcs> shared_from_cards(const QStringList& cards);

  // The sky at FITS pixel `pixel` (from 1, rows from the bottom; pixel (1, 1) has its centre at
  // (1.0, 1.0)); nullopt where the projection has no sky (beyond a zenithal projection's edge).
  std::optional<SkyPosition> sky_at(QPointF pixel) const;
  // The FITS pixel of `sky`; nullopt when the projection cannot reach it.
  std::optional<QPointF> pixel_at(const SkyPosition& sky) const;

 private:
  struct Parsed;
  std::shared_ptr<Parsed> parsed_;
};

// The WCS of a picture as it is now: the WCS of the picture as loaded, and the map from the FITS
// pixels of the picture as it is (`height` rows) to those of the picture as loaded, which a cut
// shifts and a registration resamples.
struct PlacedWcs {
  std::shared_ptr<const SkyWcs> wcs;
  int height = 0;
  FitsHeader::Placement to_loaded;

  // The sky at continuous pixel `at` of the picture as it is (x right, y down; pixel (i, j) covers
  // [i, i + 1) x [j, j + 1)).
  std::optional<SkyPosition> sky_at(QPointF at) const;
  // The continuous pixel of the picture as it is where `sky` lies.
  std::optional<QPointF> pixel_at(const SkyPosition& sky) const;
};

// The map of FITS pixels that takes the pixels of a picture as it is (`height` rows) to those of
// the picture as loaded (`loaded_height` rows), for `to_loaded` the same map between continuous
// pixels (x right, y down).
FitsHeader::Placement fits_placement_of(const Similarity& to_loaded, int height, int loaded_height);

// FITS pixel of continuous pixel `at` of a picture of `height` rows, and back.
inline QPointF fits_pixel(QPointF at, int height) {
  return {at.x() + 0.5, height - at.y() + 0.5};
}
inline QPointF continuous_pixel(QPointF fits, int height) {
  return {fits.x() - 0.5, height - fits.y() + 0.5};
}

// "05h 34m 31.94s  +22° 00' 52.2\"": right ascension and declination as the status line shows them.
QString format_sky_position(const SkyPosition& sky);

}  // namespace tovra
