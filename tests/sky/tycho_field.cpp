/*
 * Makes star frames whose place in the sky is known exactly, and measures how far world
 * coordinates found for them stray from it. Catalogue stars come from an external query through a
 * temporary FITS table, pixel_of projects each one, and render_tycho_frame draws those that fall
 * on or near the frame. tan_cards and pixel_of each build the same CD matrix, so a change of sign
 * or scale in one must be made in the other. sky_at goes through wcslib instead of that
 * projection, which keeps it an independent check.
 */
#include "tycho_field.h"

#include <fitsio.h>
#include <wcslib/wcs.h>
#include <wcslib/wcshdr.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "../imaging/star_field.h"

namespace {

constexpr double deg = M_PI / 180;

// Fifteen decimals make 21 characters, or 22 with a minus sign, so the value overruns the width of
// 20 and relies on free-format reading.
QString number_card(const QString& key, double value) {
  return QString("%1= %2").arg(key, -8).arg(QString::number(value, 'E', 15), 20).leftJustified(80, ' ');
}

QString string_card(const QString& key, const QString& value) {
  return QString("%1= '%2'").arg(key, -8).arg(value.leftJustified(8, ' ')).leftJustified(80, ' ');
}

}  // namespace

// The first name in text order wins, without opening a file; scale numbers must therefore be
// zero-padded to sort correctly.
QString finest_tycho_index(const QString& folder) {
  const QStringList found = QDir(folder).entryList({"index-tycho2-*.fits"}, QDir::Files, QDir::Name);
  return found.isEmpty() ? QString() : QDir(folder).filePath(found.front());
}

std::vector<CatalogStar> tycho_stars(const QString& index_file, double ra, double dec, double radius) {
  std::vector<CatalogStar> stars;
  QTemporaryDir folder;
  const QString table = folder.filePath("stars.fits");
  QProcess query;
  query.start("query-starkd",
              {"-o", table, "-r", QString::number(ra, 'f', 8), "-d", QString::number(dec, 'f', 8), "-R",
               QString::number(radius, 'f', 6), "-T", index_file});
  // Also false when the program could not be started.
  if (!query.waitForFinished(60000) || query.exitCode() != 0) return stars;
  fitsfile* file = nullptr;
  int status = 0;
  if (fits_open_table(&file, table.toLocal8Bit().constData(), READONLY, &status)) return stars;
  // cfitsio calls do nothing once status is set, so the single check after closing covers every
  // step from here.
  long rows = 0;
  int ra_column = 0, dec_column = 0, mag_column = 0;
  fits_get_num_rows(file, &rows, &status);
  fits_get_colnum(file, CASEINSEN, const_cast<char*>("RA"), &ra_column, &status);
  fits_get_colnum(file, CASEINSEN, const_cast<char*>("DEC"), &dec_column, &status);
  fits_get_colnum(file, CASEINSEN, const_cast<char*>("MAG_VT"), &mag_column, &status);
  const size_t count = static_cast<size_t>(std::max(rows, 0L));
  std::vector<double> ras(count), decs(count), mags(count);
  if (rows > 0) {
    fits_read_col(file, TDOUBLE, ra_column, 1, 1, rows, nullptr, ras.data(), nullptr, &status);
    fits_read_col(file, TDOUBLE, dec_column, 1, 1, rows, nullptr, decs.data(), nullptr, &status);
    fits_read_col(file, TDOUBLE, mag_column, 1, 1, rows, nullptr, mags.data(), nullptr, &status);
  }
  // A status of its own keeps an error in closing from discarding stars already read.
  int ignored = 0;
  fits_close_file(file, &ignored);
  if (status) return stars;
  for (long i = 0; i < rows; ++i) stars.push_back({ras[size_t(i)], decs[size_t(i)], mags[size_t(i)]});
  return stars;
}

// FITS pixel centres are whole numbers, so a width of 1000 puts CRPIX1 at 500.5. Unmirrored and
// unturned, CD1_1 is negative: right ascension grows to the left.
QStringList tan_cards(const TanField& f) {
  const double s = f.arcsec_per_pixel / 3600, r = f.degrees * deg, east = f.mirrored ? 1 : -1;
  return {string_card("CTYPE1", "RA---TAN"),
          string_card("CTYPE2", "DEC--TAN"),
          number_card("CRVAL1", f.ra),
          number_card("CRVAL2", f.dec),
          number_card("CRPIX1", (f.width + 1) / 2.0),
          number_card("CRPIX2", (f.height + 1) / 2.0),
          number_card("CD1_1", east * s * std::cos(r)),
          number_card("CD1_2", s * std::sin(r)),
          number_card("CD2_1", -east * s * std::sin(r)),
          number_card("CD2_2", s * std::cos(r))};
}

std::optional<QPointF> pixel_of(const TanField& f, double ra, double dec) {
  // Gnomonic projection about the centre, then the inverse of the CD matrix.
  const double s = f.arcsec_per_pixel / 3600, r = f.degrees * deg, east = f.mirrored ? 1 : -1;
  const double cd[2][2] = {{east * s * std::cos(r), s * std::sin(r)},
                           {-east * s * std::sin(r), s * std::cos(r)}};
  // Works out to east * s², so it is zero only for a zero scale.
  const double det = cd[0][0] * cd[1][1] - cd[0][1] * cd[1][0];
  const double a0 = f.ra * deg, d0 = f.dec * deg, a = ra * deg, d = dec * deg;
  const double cosc = std::sin(d0) * std::sin(d) + std::cos(d0) * std::cos(d) * std::cos(a - a0);
  // The cosine of the distance from the centre: 0.1 is about 84 degrees. Past 90 degrees the
  // formulas would project opposite points onto the frame.
  if (cosc <= 0.1) return std::nullopt;
  const double xi = std::cos(d) * std::sin(a - a0) / cosc / deg;
  const double eta =
      (std::cos(d0) * std::sin(d) - std::sin(d0) * std::cos(d) * std::cos(a - a0)) / cosc / deg;
  const double u = (cd[1][1] * xi - cd[0][1] * eta) / det, v = (-cd[1][0] * xi + cd[0][0] * eta) / det;
  const double fits_x = u + (f.width + 1) / 2.0, fits_y = v + (f.height + 1) / 2.0;
  // FITS pixel (X, Y) has its centre at (X - 0.5, height - Y + 0.5) in pixels from the top left.
  return QPointF(fits_x - 0.5, f.height - fits_y + 0.5);
}

std::shared_ptr<tovra::PictureData> render_tycho_frame(const TanField& f,
                                                       const std::vector<CatalogStar>& stars, unsigned seed,
                                                       int faint_stars) {
  SkyFrame frame;
  frame.area = QRect(0, 0, f.width, f.height);
  frame.sky = 1000;
  frame.noise = 12;
  frame.seed = seed;
  for (const CatalogStar& star : stars) {
    // Stars just outside are kept because their light can reach the edge.
    const auto centre = pixel_of(f, star.ra, star.dec);
    if (!centre || centre->x() < -10 || centre->y() < -10 || centre->x() > f.width + 10 ||
        centre->y() > f.height + 10)
      continue;
    // Magnitude 9 peaks at 30000 and 11.5 at 3000; anything brighter than about 8.25 is held at
    // 60000.
    frame.stars.push_back(
        {*centre, std::min(60000.0, 30000 * std::pow(10, -0.4 * (star.magnitude - 9))), 1.5});
  }
  for (FieldStar star : random_stars(QRectF(0, 0, f.width, f.height), faint_stars, seed + 7)) {
    star.peak = std::min(star.peak, 400.0);
    frame.stars.push_back(star);
  }
  return render_frame(frame);
}

std::optional<SkyPoint> sky_at(const QStringList& cards, double x, double y) {
  QByteArray header;
  for (const QString& card : cards) header += card.leftJustified(80, ' ', true).toLatin1();
  header += QByteArray("END").leftJustified(80, ' ');
  int rejected = 0, count = 0;
  wcsprm* wcs = nullptr;
  if (wcspih(header.data(), int(header.size() / 80), WCSHDR_all, 0, &rejected, &count, &wcs) || count < 1)
    return std::nullopt;
  std::optional<SkyPoint> result;
  // lng and lat are set by wcsset, and lng stays negative without celestial axes. Indexing world
  // by them allows either axis order.
  if (wcsset(wcs) == 0 && wcs->lng >= 0) {
    double pixel[2] = {x, y}, image[2], phi, theta, world[2];
    int status = 0;
    if (wcsp2s(wcs, 1, 2, pixel, image, &phi, &theta, world, &status) == 0)
      result = SkyPoint{world[wcs->lng], world[wcs->lat]};
  }
  wcsvfree(&count, &wcs);
  return result;
}

// The haversine form stays accurate for tiny angles and needs no special case where right
// ascension wraps at 360; min guards asin against rounding above 1.
double separation_arcsec(SkyPoint a, SkyPoint b) {
  const double d1 = a.dec * deg, d2 = b.dec * deg, dra = (a.ra - b.ra) * deg;
  const double h =
      std::pow(std::sin((d2 - d1) / 2), 2) + std::cos(d1) * std::cos(d2) * std::pow(std::sin(dra / 2), 2);
  return 2 * std::asin(std::min(1.0, std::sqrt(h))) / deg * 3600;
}
