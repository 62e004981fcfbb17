#include "widgets/canvas_geometry.h"

#include <cmath>

namespace tovra {

QRect fit_and_centre(QSize picture, QSize canvas) {
  if (picture.isEmpty() || canvas.isEmpty()) return {};
  QSize shown = picture;
  if (picture.width() > canvas.width() || picture.height() > canvas.height()) {
    const double scale =
        std::min(double(canvas.width()) / picture.width(), double(canvas.height()) / picture.height());
    shown = QSize(std::max(1, int(std::lround(picture.width() * scale))),
                  std::max(1, int(std::lround(picture.height() * scale))));
  }
  return QRect(QPoint((canvas.width() - shown.width()) / 2, (canvas.height() - shown.height()) / 2), shown);
}

}  // namespace tovra
