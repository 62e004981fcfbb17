#pragma once
// The caption that tells which image the canvas shows and when it was exposed: its place in the
// list, its name and its mid-exposure time, drawn on a dark backing in the canvas's upper right
// corner (the upper left holds the zoom).

#include <QSize>
#include <QString>
#include <optional>

#include "codecs/exposure_time.h"
#include "imaging/picture.h"

class QPainter;

namespace tovra {

// "3/10  frame03.fits  2024-03-01 22:10:30 UTC  120 s": entry `place` (from 1) of `count`, the
// entry's name, and the mid-exposure time with the exposure's length when the file gives them;
// place and name alone otherwise.
QString time_caption(int place, int count, const QString& name, const std::optional<ExposureTime>& time);

// "120 s", "2.5 s", "0.004 s": an exposure's length to four significant digits.
QString format_exposure_length(double seconds);

// The exposure time that `picture` carries from its file: a FITS header's cards, or the EXIF block
// of its original JPEG or TIFF bytes.  Reads no more of the file than the header.
std::optional<ExposureTime> picture_exposure_time(const Picture& picture);

// Draws `caption` in white on a dark backing in the upper right corner of a canvas of `canvas`
// size, in letters that grow with the canvas, so that it reads on any sky.  A caption wider than
// the canvas leaves (beside the zoom in the other corner) is shortened in its middle.
void paint_caption(QPainter& painter, QSize canvas, const QString& caption);

}  // namespace tovra
