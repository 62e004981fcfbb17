#pragma once
// Frames rendered from real stars: Tycho-2 positions and magnitudes read from the index files that
// astrometry.net's star packages install, projected through a known gnomonic (TAN) world coordinate
// system onto a sky with noise.  Sky positions of a solution are read back through wcslib.

#include <QPointF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "imaging/picture_data.h"

struct CatalogStar {
  double ra = 0, dec = 0;  // degrees
  double magnitude = 10;
};

// The index file of the finest scale (most stars) in `folder`, or empty when there is none.
QString finest_tycho_index(const QString& folder = "/usr/share/astrometry");

// The stars of `index_file` within `radius` degrees of (ra, dec), listed by query-starkd; empty
// when it cannot be run.
std::vector<CatalogStar> tycho_stars(const QString& index_file, double ra, double dec, double radius);

// A frame's true place in the sky: its centre, scale and the turn of north from up (degrees,
// towards east); mirrored frames have east to the right.
struct TanField {
  double ra = 0, dec = 0;
  double arcsec_per_pixel = 2;
  double degrees = 0;
  bool mirrored = false;
  int width = 1000, height = 800;
};

// The FITS cards of the field's WCS (reference pixel at the frame's centre).
QStringList tan_cards(const TanField& field);

// Where (ra, dec) stands in the field's frame, in continuous pixels from the top left (pixel (x, y)
// covers [x, x + 1) x [y, y + 1)); none on the far side of the sky.
std::optional<QPointF> pixel_of(const TanField& field, double ra, double dec);

// The field's frame as 16-bit data: each star a Gaussian whose peak follows its magnitude, on a
// sky with normal noise, with `faint_stars` fainter stars that the catalogue does not hold spread
// at random, as a deep frame shows them.
std::shared_ptr<tovra::PictureData> render_tycho_frame(const TanField& field,
                                                       const std::vector<CatalogStar>& stars,
                                                       unsigned seed = 1, int faint_stars = 0);

struct SkyPoint {
  double ra = 0, dec = 0;
};

// The sky position of FITS pixel (x, y) through `cards`, by wcslib; none when the cards do not
// describe celestial coordinates.
std::optional<SkyPoint> sky_at(const QStringList& cards, double x, double y);

// The angle between two sky positions, in arcseconds.
double separation_arcsec(SkyPoint a, SkyPoint b);
