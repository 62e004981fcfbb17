#pragma once
// Registration by star patterns: the similarity transform that carries the stars of a reference
// image onto those of another image of the same field, whatever the shift, at any rotation (a
// meridian flip turns the field by 180 degrees), and at a scale within a few per cent.  Triangles
// of the brightest stars are compared by their shapes, which no shift, turn or scale changes; the
// transforms they suggest are voted on, and the winner is refined by least squares over every
// star pair it explains, with pairs that disagree set aside.

#include <vector>

#include "imaging/registration/similarity.h"
#include "imaging/star_centroid.h"

namespace tovra {

struct PatternMatchOptions {
  // How far from 1 the scale may be (0.05: between 0.95 and 1.05).
  double scale_tolerance = 0.05;
  // The largest distance, in pixels, between a transformed reference star and its partner for
  // the pair to count in the fit.
  double pair_tolerance = 2.0;
};

struct PatternMatch {
  enum class Outcome { matched, too_few_stars, no_match };
  Outcome outcome = Outcome::no_match;
  Similarity transform;  // reference -> other, valid when matched
  int pairs = 0;         // star pairs in the final fit
  double rms = 0;        // their residual in pixels, root mean square
};

// Stars are given brightest first, with sub-pixel centres (as detect_stars gives them).  The
// answer is `matched` only when the transform is confident: enough pairs agree on it and no other
// transform comes close; `too_few_stars` when either list is too short to tell; `no_match` when
// the patterns do not agree (another field, or too few stars in common).
PatternMatch match_star_patterns(const std::vector<Star>& reference, const std::vector<Star>& other,
                                 const PatternMatchOptions& options = {});

}  // namespace tovra
