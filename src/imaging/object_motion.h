#pragma once
// The motion of a moving object (an asteroid, a comet) from where the user marked it in several
// exposures and when each was taken: a straight line fitted through the marks against time.
//
// Position angle: the direction of motion measured from picture up towards picture left, 0 to 360
// degrees, as astronomers measure it from north through east.  On a picture shown north up and
// east left (the sky as seen from the ground) it is the astronomical position angle; on a picture
// that is mirrored or turned it is the angle on the picture only.

#include <QDateTime>
#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

namespace tovra {

// One mark: where the object is in one image and the middle of that image's exposure.  The
// positions of all marks must be in one frame of reference (for aligned images, the cuts' pixels;
// x to the right, y down).
struct ObjectMark {
  QPointF position;
  QDateTime time;  // invalid when the image has no time stamp
};

struct ObjectMotion {
  QPointF velocity;  // pixels per hour, x to the right, y down
  double pixels_per_hour = 0;
  double position_angle = 0;  // degrees, see above; 0 when the object does not move
};

// The least-squares motion through the marks with a time, when there are at least two of them at
// different times; nullopt otherwise.
std::optional<ObjectMotion> object_motion(const std::vector<ObjectMark>& marks);

// "12.3 px/h  PA 245.0°": the motion as the canvas shows it.
QString format_motion(const ObjectMotion& motion);

}  // namespace tovra
