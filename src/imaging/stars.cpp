#include "imaging/stars.h"

namespace tovra {

// Stand-in until the star centroid is merged: every click keeps its pixel.
QPoint snap_to_star(const Picture&, QPoint clicked, double) {
  return clicked;
}

}  // namespace tovra
