#pragma once
// A set of three frames of one field that drifts from frame to frame, with a reference star and an
// object that moves 10 pixels to the left between frames taken half an hour apart: 20 pixels an
// hour at position angle 90 degrees, relative to the stars.

#include <QPointF>
#include <QTemporaryDir>

#include "main/tovra_form.h"
#include "scripted_dialogs.h"

enum class FrameFiles { fits_timed, fits_untimed, jpeg_timed };

struct MovingObjectSet {
  static constexpr int frames = 3;
  static constexpr int width = 160, height = 120;
  // The stored points carry the offsets of a picture shown whole at its own size.
  static constexpr int offset_left = 184, offset_top = 152;

  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  Ttovra_form form;

  explicit MovingObjectSet(FrameFiles files = FrameFiles::fits_timed);

  // Where the star and the object stand in frame k's picture as loaded (pixel centres).
  static QPointF star(int k);
  static QPointF object(int k);

  // Gives frames `which` ("ab", "abc") their points on the star, on the aligned chain in that order.
  void give_points(const char* which);
  // Where the object of frame k stands in the picture that its record now holds (its cut, once cut).
  QPointF object_shown(int k) const;
  // The canvas pixel under picture position `at` of the shown picture.
  QPoint canvas_at(QPointF at) const;
  // A click on the canvas with `button` at canvas pixel `at`, as the mouse gives it.
  void click(Qt::MouseButton button, QPoint at);
  // Runs Mark moving object with a left click on each frame's object, Snap to star off.
  void mark_every_object();
};
