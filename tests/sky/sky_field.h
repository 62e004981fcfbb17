#pragma once
// Frames of a real star field with a known TAN world coordinate system: Tycho-2 stars around
// RA 150°, Dec +12° (near the ecliptic), placed through a gnomonic projection written here apart
// from the program's, so that the program's sky coordinates are checked against an independent
// truth.

#include <QPointF>
#include <QStringList>
#include <vector>

#include "imaging/registration/similarity.h"
#include "imaging/sky/sky_wcs.h"

struct CatalogStar {
  tovra::SkyPosition sky;
  double magnitude;  // Tycho VT
};

// Tycho-2 stars within 0.35° of RA 150°, Dec +12°, as astrometry.net's index lists them.
const std::vector<CatalogStar>& tycho_stars();

// A TAN projection: world (xi, eta) in degrees = CD (P - CRPIX) for FITS pixel P, tangent at `centre`.
struct TanWcs {
  tovra::SkyPosition centre;
  QPointF crpix;
  double cd[2][2] = {{1, 0}, {0, 1}};

  // The header cards, CD form.
  QStringList cards() const;
  QPointF fits_pixel(const tovra::SkyPosition& sky) const;
  tovra::SkyPosition sky(QPointF fits_pixel) const;
};

// North up and east left at `arcsec` a pixel, turned by `degrees`, centred on pixel `crpix`.
TanWcs tan_wcs(tovra::SkyPosition centre, QPointF crpix, double arcsec, double degrees = 0);

// The WCS of a frame of `height` rows whose continuous pixels (x right, y down) land on those of
// the reference frame (`reference_height` rows) through `frame_to_reference`.
TanWcs carried_wcs(const TanWcs& reference, const tovra::Similarity& frame_to_reference, int height,
                   int reference_height);

// The continuous pixel (x right, y down) of `sky` in a frame of `height` rows with `wcs`.
QPointF frame_place(const TanWcs& wcs, const tovra::SkyPosition& sky, int height);

// The sky `east` and `north` arc seconds from `from` along the tangent plane there.
tovra::SkyPosition offset_sky(const tovra::SkyPosition& from, double east, double north);

// A peak for a star of `magnitude`, bright stars cut flat at the 16-bit range.
double star_peak(double magnitude);
