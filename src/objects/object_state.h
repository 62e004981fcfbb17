#pragma once
// Marking a moving object in each image of the set.

#include <QPoint>
#include <QPointF>
#include <functional>
#include <optional>

#include "imaging/star_centroid.h"

class QShortcut;

// The centre of the object that a click on picture pixel `clicked` points at, looked for within
// `radius` picture pixels; nullopt when nothing stands out of the sky there.
using CentroidFunction =
    std::function<std::optional<QPointF>(const tovra::Picture&, QPoint clicked, double radius)>;

struct ObjectState {
  bool marking = false;  // a run that takes object marks rather than alignment points
  // With Snap to star on, a mark is moved onto the object's centroid through `centroid`.
  CentroidFunction centroid = tovra::star_centroid;
  QShortcut* stop_key = nullptr;  // Escape, which ends a run; enabled only while one goes on
};
