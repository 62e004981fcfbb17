#pragma once
// The picture record: one image of the set with its loaded picture, its place in the load-order
// chain and in the aligned chain, and its alignment point.  The record owns its picture.

#include <QDateTime>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "alignment/registration_geometry.h"
#include "codecs/exposure_time.h"
#include "imaging/picture.h"

class t_picture {
 public:
  // Creates a record owning `picture` and links it after `predecessor` in load order.  Touches
  // nothing but the new record and the predecessor's `next`.
  t_picture(t_picture* predecessor, std::unique_ptr<tovra::Picture> picture);

  std::unique_ptr<tovra::Picture> picture;
  t_picture* next = nullptr;
  t_picture* prev = nullptr;
  t_picture* next_aligned = nullptr;
  t_picture* prev_aligned = nullptr;
  int x = 0;
  int y = 0;
  bool aligned = false;
  QString name;
  // The directory the image was loaded from, with its trailing '/', so that a set whose images lie
  // in several directories can be saved.
  QString dir;
  int offset_top = 0;
  int offset_left = 0;
  // Where the record's point stands in its picture once the picture is a cut of Align images:
  // the same pixel in every cut of one Align.  None while the picture is uncut, and again once a
  // point is taken on the cut.
  std::optional<QPoint> point_in_cut;
  // Where Find the other points placed the image against the reference, in the picture as loaded
  // (x and y hold the pixel of its point); none for a point taken by a click.
  std::optional<Registration> registration;
  // Once the picture was resampled by Align images: the map from the continuous pixels of the
  // picture as it is to those of the picture as loaded.  None for whole-pixel cuts, whose place
  // point_in_cut tells.
  std::optional<tovra::Similarity> resampled_from;
  // When the image was exposed, read from its file as it joined the set; none when the file does
  // not say.
  std::optional<tovra::ExposureTime> time;
  // Where the user marked a moving object in this image (objects/), in the pixels that x and y
  // count: those of the picture as loaded while point_in_cut is set, else of the picture as it is.
  // Continuous: pixel (i, j) covers [i, i + 1) x [j, j + 1).  None when the image has no mark.
  std::optional<QPointF> object_mark;
  // The middle of the image's exposure, read when it was marked; invalid when the file does not say.
  QDateTime object_time;
  // The world coordinate system found for the image by plate solving, as FITS header cards in the
  // pixels of the picture as loaded; when not empty it is the image's WCS, before the file's own.
  QStringList solved_wcs;
  // The size of the picture as loaded, before any cut: the pixels that the WCS counts.
  QSize loaded_size;
};

// Takes `record` out of both chains by joining its neighbours, and releases its picture.  A
// neighbour in the aligned chain that links back to `record` is joined across it; a record that
// links to `record` one-sidedly loses that link, so no record is left pointing at `record`.  The
// record's own links, the chain ends and the list are the caller's.
void unlink_picture(t_picture* record);
