/*
 * Refuses a picture size outside the limits with a PictureError that states the size and both
 * limits.
 */
#include "imaging/picture_limits.h"

#include <QString>

namespace tovra {

void check_picture_size(qint64 width, qint64 height) {
  // The sides are tested first, so the product stays below 2^32 and cannot overflow.
  if (width <= 0 || height <= 0 || width > max_picture_side || height > max_picture_side ||
      width * height > max_picture_pixels)
    throw PictureError(
        QString("the picture's size %1 x %2 is beyond what can be shown (at most %3 pixels a side "
                "and %4 million pixels)")
            .arg(width)
            .arg(height)
            .arg(max_picture_side)
            .arg(max_picture_pixels / 1000000)
            .toStdString());
}

}  // namespace tovra
