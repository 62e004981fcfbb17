#pragma once
// Where the canvas draws its picture: centred, at its own size when it fits, scaled down
// proportionally when it is larger than the canvas on either axis.

#include <QRect>
#include <QSize>

namespace tovra {

// The rectangle, in canvas coordinates, that a picture of `picture` size occupies on a canvas
// of `canvas` size.  An empty picture or canvas gives an empty rectangle.
QRect fit_and_centre(QSize picture, QSize canvas);

}  // namespace tovra
