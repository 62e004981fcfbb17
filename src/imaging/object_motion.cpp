/*
 * Fits a straight line to an object's timed marks by least squares, each coordinate against time,
 * and gives its slope as velocity, speed and position angle, which the formatter turns into text.
 */
#include "imaging/object_motion.h"

#include <cmath>
#include <numbers>

namespace tovra {

std::optional<ObjectMotion> object_motion(const std::vector<ObjectMark>& marks) {
  std::vector<const ObjectMark*> timed;
  for (const ObjectMark& mark : marks)
    if (mark.time.isValid()) timed.push_back(&mark);
  if (timed.size() < 2) return std::nullopt;

  // Hours from the first timed mark, so that the sums stay small and exact.
  const QDateTime origin = timed.front()->time;
  double mean_t = 0;
  QPointF mean_p;
  std::vector<double> hours;
  for (const ObjectMark* mark : timed) {
    hours.push_back(double(origin.msecsTo(mark->time)) / 3'600'000.0);
    mean_t += hours.back();
    mean_p += mark->position;
  }
  mean_t /= double(timed.size());
  mean_p /= double(timed.size());
  double spread = 0;
  QPointF covariance;
  // Marks at 0 h and 2 h with x 10 and 30 give dt -1 and 1, spread 2 and covariance 20, so 10
  // pixels per hour.
  for (size_t i = 0; i < timed.size(); ++i) {
    const double dt = hours[i] - mean_t;
    spread += dt * dt;
    covariance += dt * (timed[i]->position - mean_p);
  }
  if (!(spread > 0)) return std::nullopt;  // every mark at one time

  ObjectMotion motion;
  motion.velocity = covariance / spread;
  motion.pixels_per_hour = std::hypot(motion.velocity.x(), motion.velocity.y());
  if (motion.pixels_per_hour > 0) {
    // From up (-y) towards left (-x).
    const double degrees = std::atan2(-motion.velocity.x(), -motion.velocity.y()) * 180 / std::numbers::pi;
    // atan2 gives -180 to 180: motion straight to the right comes out as -90 and becomes 270.
    motion.position_angle = degrees < 0 ? degrees + 360 : degrees;
  }
  return motion;
}

QString format_motion(const ObjectMotion& motion) {
  const double angle = std::round(motion.position_angle * 10) / 10;  // 359.96 shows as 0.0, not 360.0
  return QString("%1 px/h  PA %2\u00b0")
      .arg(motion.pixels_per_hour, 0, 'f', 1)
      .arg(angle >= 360 ? angle - 360 : angle, 0, 'f', 1);
}

}  // namespace tovra
