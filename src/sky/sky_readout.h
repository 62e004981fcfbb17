#pragma once
// What the status line and the header window say about a picture, without a window.

#include <QPoint>
#include <QString>
#include <optional>

#include "imaging/sky/sky_wcs.h"

class t_picture;

namespace tovra {
class Picture;
}

// "x 120  y 45  value 1532.5  RA 10h 00m 00.12s  Dec +12° 00' 01.2\"": pixel `pixel` of `picture`
// (from its top left corner) with its value in data units (three for colour), and the sky there
// when `wcs` is given.  Empty for a pixel beside the picture.
QString status_text(const tovra::Picture& picture, QPoint pixel, const std::optional<tovra::PlacedWcs>& wcs);

// The header of the record's image: its FITS cards (and the solved WCS), or the EXIF of the
// file it was loaded from; a line saying so when the file has neither.
QString header_text(const t_picture& record);
