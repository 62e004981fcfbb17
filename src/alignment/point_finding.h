#pragma once
// Finding the reference star of a capture run in the images that still wait for their points:
// the search itself, several pictures at once away from the window's thread, and the point a
// record stores for a star found that way.

#include <QFuture>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <optional>
#include <vector>

#include "alignment/alignment_geometry.h"
#include "alignment/registration_geometry.h"
#include "imaging/picture.h"

// One picture to search: a copy of it (sharing its pixels), so that the search never reads a
// record that the window may delete meanwhile, and where its star was found.
struct StarSearch {
  tovra::Picture picture;
  std::optional<QPoint> found;  // nullopt: not matched with confidence, or not searched
  // The image's place against the reference: the point's sub-pixel place, the turn and the scale.
  std::optional<Registration> registration;
  QString failure;  // why it was not matched ("too few stars", "no match with the reference")
};

// Starts looking for the star at `point` of `reference` in every picture of `searches`, several
// at a time on the global thread pool.  Each search registers its picture on the reference by the
// patterns of their stars (shift, any turn, a scale within a few per cent) and fills in `found`,
// the pixel that the reference's point falls on, with its registration, or the reason it failed.
// The future's progress counts the pictures done; cancelling it leaves the pictures not yet begun
// unsearched.  `searches` must not change or go away until the future has finished.
QFuture<void> start_star_searches(const tovra::Picture& reference, QPoint point,
                                  std::vector<StarSearch>& searches);

// What the user is told when the search is over: how many of `searched` images received their
// points, and the images `left` for the user to mark (each named with the reason).
QString found_points_message(int searched, const QStringList& left);
