#pragma once
// What the canvas shows of an image beyond its own pixels: the stretch a picture of linear data is
// shown through (its own, one set by hand, or one stretch for the whole set), and the difference
// from the reference image.

#include <QFuture>
#include <QtGlobal>
#include <deque>
#include <map>
#include <optional>

#include "imaging/picture.h"
#include "imaging/stretch.h"
#include "imaging/stretch/sky_stretch.h"

class t_picture;

struct DisplayState {
  // A stretch set by hand, in physical values, with the serial that names it.
  struct ChosenStretch {
    tovra::Stretch stretch;
    qint64 serial = 0;
  };
  // One stretch for the whole set, held both relative to the sky of the image it was chosen on
  // (black and white in units of the sky's level and noise) and in physical values.
  struct SetStretch {
    tovra::SkyStretch relative;
    tovra::Stretch absolute;
    qint64 serial = 0;
  };
  // Every picture with stretch data shows through one stretch: the same relative to each image's
  // sky, or, with `relative_to_sky` off, the same physical values (for photometric comparison).
  bool same_stretch = false;
  bool relative_to_sky = true;
  std::optional<SetStretch> set_stretch;
  // Stretches set by hand for single pictures while the set has none, by Picture::key (a cut is
  // a new picture and starts with its automatic stretch again).
  std::map<qint64, ChosenStretch> own_stretches;
  // Counts the stretches chosen, so that display copies made through an earlier one are never
  // taken for copies through a later one.
  qint64 stretch_serial = 0;
  // The shown image less the reference image; the last differences made, most recent last, so
  // that stepping back and forth does not make them again.
  bool difference = false;
  mutable std::deque<tovra::Picture> differences;
  // The difference of the image that the next step shows, made ahead on another thread while the
  // user looks at this one; an empty picture when making it failed.
  struct Ahead {
    qint64 key = 0;
    QFuture<tovra::Picture> made;
  };
  mutable std::optional<Ahead> ahead;
  // The record whose picture the canvas shows, and the canvas's showing of it: the overlays are
  // drawn for it alone.
  const t_picture* shown_record = nullptr;
  quint64 shown_serial = 0;
  // The stretches and view the set's fitted copies were last asked for (see view_generation).
  qint64 copies_generation = -1;
  // Changes whenever a stretch is chosen or the view's settings change what the images show.
  qint64 view_generation() const {
    return stretch_serial * 4 + (same_stretch ? 2 : 0) + (difference ? 1 : 0);
  }
};
