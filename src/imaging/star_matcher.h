#pragma once
// Finding a reference star of one picture in other pictures of the same field that are shifted
// against it (drift between exposures).  The brightest stars of each picture are found, the shift
// is the one on which most pairs of stars agree, and the reference star is then looked for at its
// shifted place.  A picture is left unmatched rather than matched wrongly: too few agreeing pairs,
// or a second shift with nearly as many, and there is no answer.

#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "imaging/picture.h"
#include "imaging/star_centroid.h"

namespace tovra {

// The shift that carries `reference` stars onto `other` stars (other = reference + shift), at most
// `reach` along each axis, refined as the mean over all agreeing pairs; nullopt when the pairs do
// not agree on one shift with confidence.  Stars are given brightest first.
std::optional<QPointF> find_translation(const std::vector<Star>& reference, const std::vector<Star>& other,
                                        QSizeF reach);

class StarMatcher {
 public:
  // Finds the stars of `reference` once, for every picture matched against it.
  explicit StarMatcher(const Picture& reference);

  // The shift from the reference picture to `other`, which may drift by up to a quarter of the
  // reference's size along each axis; nullopt when it cannot be told with confidence.
  std::optional<QPointF> translation_to(const Picture& other) const;

  // The pixel of `other` that shows the star at `reference_point` of the reference picture: the
  // point moved by the shift and snapped to the star there.  nullopt when the shift is unknown or
  // takes the point out of `other`.  Safe to call from several threads at once.
  std::optional<QPoint> locate(const Picture& other, QPoint reference_point) const;

 private:
  Picture reference_;
  std::vector<Star> stars_;
};

}  // namespace tovra
