/*
 * Supplies the sky tests with a truth worked out on its own: a fixed star list and a tangent-plane
 * projection that runs both ways. A test makes a TanWcs with tan_wcs, or carries one over to
 * another frame with carried_wcs, and then turns sky positions into pixels through it. FITS pixels
 * have whole numbers at pixel centres and rows growing upwards, while frame places start at the
 * top left corner with centres at halves; carried_wcs and frame_place convert between the two.
 */
#include "sky_field.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double degree = std::numbers::pi / 180;

// The key is padded to eight columns and the value set right in twenty: 150 for CRVAL1 gives
// "CRVAL1  =   1.500000000000E+02".
QString card(const char* key, double value) {
  return QString("%1= %2").arg(key, -8).arg(value, 20, 'E', 12);
}

}  // namespace

const std::vector<CatalogStar>& tycho_stars() {
  static const std::vector<CatalogStar> stars = {
      {{150.206, 11.7357}, 11.225}, {{150.127, 11.7812}, 9.29},   {{149.781, 11.9794}, 10.321},
      {{149.916, 12.0159}, 12.003}, {{149.897, 12.2659}, 12.354}, {{150.16, 12.2982}, 11.45},
      {{149.944, 11.8366}, 11.083}, {{150.037, 11.8842}, 12.597}, {{149.997, 11.893}, 10.533},
      {{150.326, 11.9776}, 11.778}, {{149.968, 12.0115}, 11.693}, {{149.992, 12.0149}, 11.736},
      {{150.055, 12.1188}, 9.845},
  };
  return stars;
}

QStringList TanWcs::cards() const {
  return {"CTYPE1  = 'RA---TAN'",     "CTYPE2  = 'DEC--TAN'",    "CUNIT1  = 'deg     '",
          "CUNIT2  = 'deg     '",     "RADESYS = 'ICRS    '",    card("CRVAL1", centre.ra),
          card("CRVAL2", centre.dec), card("CRPIX1", crpix.x()), card("CRPIX2", crpix.y()),
          card("CD1_1", cd[0][0]),    card("CD1_2", cd[0][1]),   card("CD2_1", cd[1][0]),
          card("CD2_2", cd[1][1])};
}

QPointF TanWcs::fits_pixel(const tovra::SkyPosition& sky) const {
  const double a0 = centre.ra * degree, d0 = centre.dec * degree;
  const double a = sky.ra * degree, d = sky.dec * degree;
  // The cosine of the distance from the tangent point; the projection holds only where it is
  // positive, less than 90° from `centre`.
  const double cos_c = std::sin(d0) * std::sin(d) + std::cos(d0) * std::cos(d) * std::cos(a - a0);
  const double xi = std::cos(d) * std::sin(a - a0) / cos_c / degree;
  const double eta =
      (std::cos(d0) * std::sin(d) - std::sin(d0) * std::cos(d) * std::cos(a - a0)) / cos_c / degree;
  // Solves CD (P - CRPIX) = (xi, eta) by the inverse matrix, so CD must not be singular; one from
  // tan_wcs has minus the squared scale as determinant.
  const double det = cd[0][0] * cd[1][1] - cd[0][1] * cd[1][0];
  return crpix + QPointF((cd[1][1] * xi - cd[0][1] * eta) / det, (-cd[1][0] * xi + cd[0][0] * eta) / det);
}

tovra::SkyPosition TanWcs::sky(QPointF p) const {
  const QPointF d = p - crpix;
  const double xi = (cd[0][0] * d.x() + cd[0][1] * d.y()) * degree;
  const double eta = (cd[1][0] * d.x() + cd[1][1] * d.y()) * degree;
  const double a0 = centre.ra * degree, d0 = centre.dec * degree;
  const double rho = std::hypot(xi, eta);
  // At the tangent point itself the formulas below would divide 0 by 0.
  if (rho == 0) return centre;
  const double c = std::atan(rho);
  const double dec = std::asin(std::cos(c) * std::sin(d0) + eta * std::sin(c) * std::cos(d0) / rho);
  const double ra =
      a0 + std::atan2(xi * std::sin(c), rho * std::cos(d0) * std::cos(c) - eta * std::sin(d0) * std::sin(c));
  // fmod keeps the sign, so -0.5 stays negative and becomes 359.5 below.
  double ra_deg = std::fmod(ra / degree, 360.0);
  if (ra_deg < 0) ra_deg += 360;
  return {ra_deg, dec / degree};
}

TanWcs tan_wcs(tovra::SkyPosition centre, QPointF crpix, double arcsec, double degrees) {
  // At 3.6 arc seconds a pixel and no turn, CD is {{-0.001, 0}, {0, 0.001}}: a pixel to the right
  // lies 0.001° further west.
  const double s = arcsec / 3600, r = degrees * degree;
  TanWcs wcs{centre, crpix, {}};
  // East left (x grows towards the west), north up (FITS rows grow upwards), then the turn.
  wcs.cd[0][0] = -s * std::cos(r);
  wcs.cd[0][1] = s * std::sin(r);
  wcs.cd[1][0] = s * std::sin(r);
  wcs.cd[1][1] = s * std::cos(r);
  return wcs;
}

TanWcs carried_wcs(const TanWcs& reference, const tovra::Similarity& frame_to_reference, int height,
                   int reference_height) {
  // The affine map of FITS pixels, sampled at three points: P_ref = o + ex X + ey Y.
  const auto ref_fits = [&](QPointF fits) {
    // With 100 rows, FITS pixel (1, 1), the centre of the bottom left pixel, is (0.5, 99.5) here.
    const QPointF top_down(fits.x() - 0.5, height - fits.y() + 0.5);
    const QPointF r = frame_to_reference.map(top_down);
    return QPointF(r.x() + 0.5, reference_height - r.y() + 0.5);
  };
  const QPointF o = ref_fits({0, 0}), ex = ref_fits({1, 0}) - o, ey = ref_fits({0, 1}) - o;
  TanWcs wcs = reference;
  // The reference's CD times the matrix with columns ex and ey: a step in the frame becomes a step
  // in the reference, then one on the sky. CRVAL stays, as the tangent point is the same.
  for (int i = 0; i < 2; ++i) {
    wcs.cd[i][0] = reference.cd[i][0] * ex.x() + reference.cd[i][1] * ex.y();
    wcs.cd[i][1] = reference.cd[i][0] * ey.x() + reference.cd[i][1] * ey.y();
  }
  // CRPIX: the frame pixel that lands on the reference's CRPIX.
  const QPointF d = reference.crpix - o;
  // Cramer's rule for X ex + Y ey = d.
  const double det = ex.x() * ey.y() - ey.x() * ex.y();
  wcs.crpix = QPointF((d.x() * ey.y() - ey.x() * d.y()) / det, (ex.x() * d.y() - d.x() * ex.y()) / det);
  return wcs;
}

QPointF frame_place(const TanWcs& wcs, const tovra::SkyPosition& sky, int height) {
  const QPointF p = wcs.fits_pixel(sky);
  return {p.x() - 0.5, height - p.y() + 0.5};
}

tovra::SkyPosition offset_sky(const tovra::SkyPosition& from, double east, double north) {
  // With CRPIX at 0 and a scale of 1/3600°, the plane's pixel coordinates are themselves arc
  // seconds east and north.
  TanWcs plane{from, {0, 0}, {{1.0 / 3600, 0}, {0, 1.0 / 3600}}};
  return plane.sky({east, north});
}

double star_peak(double magnitude) {
  // Magnitude 9.5 peaks at 40000 and 14.5 at 400; the cut sets in near magnitude 9.06.
  return std::min(60000.0, 40000 * std::pow(10, -0.4 * (magnitude - 9.5)));
}
