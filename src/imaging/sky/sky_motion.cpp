/*
 * Fits a least-squares line to the dated places and formats the result. Each place is first
 * projected onto the plane at the first dated mark, so the wrap of right ascension at 360 and its
 * narrowing towards the poles need no handling. The slopes against time along the two axes are the
 * motion.
 */
#include "imaging/sky/sky_motion.h"

#include <cmath>
#include <numbers>

namespace tovra {

namespace {

constexpr double degree = std::numbers::pi / 180;

// Gnomonic standard coordinates of `p` on the plane touching the sky at `centre`, in arc seconds:
// xi towards the east, eta towards the north.
QPointF standard_coordinates(const SkyPosition& centre, const SkyPosition& p) {
  const double a0 = centre.ra * degree, d0 = centre.dec * degree;
  const double a = p.ra * degree, d = p.dec * degree;
  // Cosine of the angle between `p` and `centre`: it reaches zero 90 degrees away, so the
  // projection only holds for places nearer than that.
  const double cos_c = std::sin(d0) * std::sin(d) + std::cos(d0) * std::cos(d) * std::cos(a - a0);
  const double xi = std::cos(d) * std::sin(a - a0) / cos_c;
  const double eta = (std::cos(d0) * std::sin(d) - std::sin(d0) * std::cos(d) * std::cos(a - a0)) / cos_c;
  return QPointF(xi, eta) / degree * 3600;
}

}  // namespace

std::optional<SkyMotion> sky_motion(const std::vector<SkyMark>& marks) {
  std::vector<const SkyMark*> timed;
  for (const SkyMark& mark : marks)
    if (mark.time.isValid()) timed.push_back(&mark);
  if (timed.size() < 2) return std::nullopt;

  const SkyMark& first = *timed.front();
  double mean_t = 0;
  QPointF mean_p;
  std::vector<double> minutes;
  std::vector<QPointF> places;
  for (const SkyMark* mark : timed) {
    // Signed, so marks need not be in order of time.
    minutes.push_back(double(first.time.msecsTo(mark->time)) / 60'000.0);
    places.push_back(standard_coordinates(first.position, mark->position));
    mean_t += minutes.back();
    mean_p += places.back();
  }
  mean_t /= double(timed.size());
  mean_p /= double(timed.size());
  double spread = 0;
  QPointF covariance;
  for (size_t i = 0; i < timed.size(); ++i) {
    const double dt = minutes[i] - mean_t;
    spread += dt * dt;
    covariance += dt * (places[i] - mean_p);
  }
  // Marks that share one time leave no spread to divide by.
  if (!(spread > 0)) return std::nullopt;

  SkyMotion motion;
  motion.east = covariance.x() / spread;
  motion.north = covariance.y() / spread;
  motion.arcsec_per_minute = std::hypot(motion.east, motion.north);
  if (motion.arcsec_per_minute > 0) {
    // East comes first so that the angle runs from north: east -1, north 0 gives -90, stored as
    // 270.
    const double angle = std::atan2(motion.east, motion.north) / degree;
    motion.position_angle = angle < 0 ? angle + 360 : angle;
  }
  return motion;
}

QString format_sky_motion(const SkyMotion& motion) {
  // Rounded before the wrap below, so 359.97 shows as 0.0, not 360.0.
  const double angle = std::round(motion.position_angle * 10) / 10;
  const int decimals = motion.arcsec_per_minute < 10 ? 3 : 1;
  return QString("%1\"/min  PA %2\u00b0")
      .arg(motion.arcsec_per_minute, 0, 'f', decimals)
      .arg(angle >= 360 ? angle - 360 : angle, 0, 'f', 1);
}

}  // namespace tovra
