#include "imaging/sky/sky_wcs.h"

#include <wcslib/wcs.h>
#include <wcslib/wcshdr.h>

#include <QHash>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <numbers>

namespace tovra {

struct SkyWcs::Parsed {
  wcsprm wcs{};
  // wcslib writes its error state into the struct even when it only converts: one caller at a time.
  std::mutex busy;
  Parsed() { wcs.flag = -1; }
  ~Parsed() { wcsfree(&wcs); }
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;
};

namespace {

constexpr double degree = std::numbers::pi / 180;

// The header text wcslib reads: each card padded to 80 characters, then END.
QByteArray header_text(const QStringList& cards) {
  QByteArray text;
  for (const QString& card : cards) text += card.toLatin1().left(80).leftJustified(80, ' ');
  text += QByteArray("END").leftJustified(80, ' ');
  return text;
}

// The primary description (no alternate letter) among the `count` that wcspih found.
int primary_index(const wcsprm* found, int count) {
  for (int i = 0; i < count; ++i)
    if (found[i].alt[0] == ' ' || found[i].alt[0] == '\0') return i;
  return 0;
}

bool is_ra(const char* type) {
  return std::strncmp(type, "RA", 2) == 0;
}

}  // namespace

double separation_arcsec(const SkyPosition& a, const SkyPosition& b) {
  // The haversine form keeps its precision for the small angles that matter here.
  const double dra = (a.ra - b.ra) * degree, ddec = (a.dec - b.dec) * degree;
  const double h = std::pow(std::sin(ddec / 2), 2) +
                   std::cos(a.dec * degree) * std::cos(b.dec * degree) * std::pow(std::sin(dra / 2), 2);
  return 2 * std::asin(std::min(1.0, std::sqrt(h))) / degree * 3600;
}

std::optional<SkyWcs> SkyWcs::from_cards(const QStringList& cards, QString* problem) {
  const auto fail = [problem](const QString& why) -> std::optional<SkyWcs> {
    if (problem) *problem = why;
    return std::nullopt;
  };
  QByteArray text = header_text(cards);
  int rejected = 0, count = 0;
  wcsprm* found = nullptr;
  const int status = wcspih(text.data(), int(text.size() / 80), WCSHDR_all, 0, &rejected, &count, &found);
  if (status != 0 || count == 0 || !found) {
    if (found) wcsvfree(&count, &found);
    return fail("the header holds no world coordinate system");
  }
  SkyWcs result;
  result.parsed_ = std::make_shared<Parsed>();
  wcsprm& wcs = result.parsed_->wcs;
  wcsprm& primary = found[primary_index(found, count)];
  int set_status = wcsset(&primary);
  if (set_status == 0 && (primary.lng < 0 || primary.lat < 0)) {
    wcsvfree(&count, &found);
    return fail("the header's world coordinates are not celestial");
  }
  if (set_status == 0 && primary.naxis == 2) {
    set_status = wcssub(1, &primary, nullptr, nullptr, &wcs);
  } else if (set_status == 0) {
    // Only the two celestial axes of a cube.
    int axes[2] = {WCSSUB_LONGITUDE, WCSSUB_LATITUDE};
    int taken = 2;
    set_status = wcssub(1, &primary, &taken, axes, &wcs);
  }
  wcsvfree(&count, &found);
  if (set_status == 0) set_status = wcsset(&wcs);
  if (set_status != 0)
    return fail(QString("the header's world coordinates are broken (%1)")
                    .arg(set_status > 0 && set_status < 14 ? wcs_errmsg[set_status] : "wcslib error"));
  if (wcs.lng < 0 || wcs.lat < 0 || !is_ra(wcs.lngtyp))
    return fail("the header's world coordinates are not right ascension and declination");
  // A matrix that maps the plane onto a line may pass wcsset when rounding leaves its pivot a
  // little off zero: its determinant against the size of its rows tells.
  const double* m = wcs.lin.piximg;
  const double det = m[0] * m[3] - m[1] * m[2];
  if (!(std::abs(det) > 1e-9 * std::hypot(m[0], m[1]) * std::hypot(m[2], m[3])))
    return fail("the header's world coordinates are broken (singular matrix)");
  return result;
}

std::shared_ptr<const SkyWcs> SkyWcs::shared_from_cards(const QStringList& cards) {
  // A few pictures' headers: the status line asks at every move of the mouse.
  static std::mutex guard;
  static std::list<std::pair<QStringList, std::shared_ptr<const SkyWcs>>> recent;
  constexpr size_t kept = 32;
  std::lock_guard lock(guard);
  for (auto it = recent.begin(); it != recent.end(); ++it)
    if (it->first == cards) {
      recent.splice(recent.begin(), recent, it);
      return recent.front().second;
    }
  std::optional<SkyWcs> made = from_cards(cards);
  std::shared_ptr<const SkyWcs> shared = made ? std::make_shared<const SkyWcs>(std::move(*made)) : nullptr;
  recent.emplace_front(cards, shared);
  if (recent.size() > kept) recent.pop_back();
  return shared;
}

std::optional<SkyPosition> SkyWcs::sky_at(QPointF pixel) const {
  std::lock_guard lock(parsed_->busy);
  wcsprm& wcs = parsed_->wcs;
  double pixcrd[2] = {pixel.x(), pixel.y()}, imgcrd[2], world[2], phi = 0, theta = 0;
  int stat[1] = {0};
  if (wcsp2s(&wcs, 1, 2, pixcrd, imgcrd, &phi, &theta, world, stat) != 0 || stat[0]) return std::nullopt;
  SkyPosition sky{world[wcs.lng], world[wcs.lat]};
  if (!std::isfinite(sky.ra) || !std::isfinite(sky.dec)) return std::nullopt;
  sky.ra = std::fmod(sky.ra, 360.0);
  if (sky.ra < 0) sky.ra += 360;
  return sky;
}

std::optional<QPointF> SkyWcs::pixel_at(const SkyPosition& sky) const {
  std::lock_guard lock(parsed_->busy);
  wcsprm& wcs = parsed_->wcs;
  double world[2], pixcrd[2], imgcrd[2], phi = 0, theta = 0;
  world[wcs.lng] = sky.ra;
  world[wcs.lat] = sky.dec;
  int stat[1] = {0};
  if (wcss2p(&wcs, 1, 2, world, &phi, &theta, imgcrd, pixcrd, stat) != 0 || stat[0]) return std::nullopt;
  if (!std::isfinite(pixcrd[0]) || !std::isfinite(pixcrd[1])) return std::nullopt;
  return QPointF(pixcrd[0], pixcrd[1]);
}

std::optional<SkyPosition> PlacedWcs::sky_at(QPointF at) const {
  if (!wcs) return std::nullopt;
  const QPointF p = fits_pixel(at, height);
  const FitsHeader::Placement& m = to_loaded;
  return wcs->sky_at({m.m11 * p.x() + m.m12 * p.y() + m.dx, m.m21 * p.x() + m.m22 * p.y() + m.dy});
}

std::optional<QPointF> PlacedWcs::pixel_at(const SkyPosition& sky) const {
  if (!wcs) return std::nullopt;
  const std::optional<QPointF> loaded = wcs->pixel_at(sky);
  const FitsHeader::Placement& m = to_loaded;
  const double det = m.m11 * m.m22 - m.m12 * m.m21;
  if (!loaded || det == 0) return std::nullopt;
  const double u = loaded->x() - m.dx, v = loaded->y() - m.dy;
  return continuous_pixel({(m.m22 * u - m.m12 * v) / det, (-m.m21 * u + m.m11 * v) / det}, height);
}

FitsHeader::Placement fits_placement_of(const Similarity& s, int height, int loaded_height) {
  // Continuous (x, y) is FITS (x + 0.5, rows - y + 0.5): the flip of y turns the similarity's
  // sine around.
  const double h = height, hl = loaded_height;
  return {s.a,
          s.b,
          -s.b,
          s.a,
          -0.5 * s.a - s.b * (h + 0.5) + s.tx + 0.5,
          hl + 0.5 + 0.5 * s.b - s.a * (h + 0.5) - s.ty};
}

QString format_sky_position(const SkyPosition& sky) {
  // Rounded once as a whole, so that 59.996 seconds carries into the minute.
  const qint64 ra = std::llround(sky.ra / 15 * 3600 * 100) % (24 * 3600 * 100);
  const qint64 dec = std::llround(std::abs(sky.dec) * 3600 * 10);
  return QString("%1h %2m %3s  %4%5\u00b0 %6' %7\"")
      .arg(ra / 360000, 2, 10, QChar('0'))
      .arg(ra / 6000 % 60, 2, 10, QChar('0'))
      .arg(double(ra % 6000) / 100, 5, 'f', 2, QChar('0'))
      .arg(sky.dec < 0 ? '-' : '+')
      .arg(dec / 36000, 2, 10, QChar('0'))
      .arg(dec / 600 % 60, 2, 10, QChar('0'))
      .arg(double(dec % 600) / 10, 4, 'f', 1, QChar('0'));
}

}  // namespace tovra
