#pragma once
// Stars in a picture's own data.

#include <QPoint>

#include "imaging/picture.h"

namespace tovra {

// The pixel nearest the brightness centroid of the star nearest `clicked` within `radius`
// picture pixels, background subtracted, computed on the picture's data; `clicked` itself when
// no star stands out of the noise there.
QPoint snap_to_star(const Picture& picture, QPoint clicked, double radius);

}  // namespace tovra
