#pragma once
// Windows metafiles (.wmf), placeable or not, played on a raster of their natural size.

#include <QByteArray>
#include <QImage>
#include <QRectF>

namespace tovra {

// What the header and record framing of a Windows metafile say.
struct WmfLayout {
  QSize size;                    // natural size in pixels
  QPointF frame_org, frame_ext;  // the logical rectangle that fills the raster
  qsizetype first_record = 0;
  int object_count = 0;
};

// Checks the headers and that every record lies inside the file up to the end record; throws
// PictureError with the reason otherwise.  The natural size is the placeable header's bounding
// box at 96 dots per inch, or else the window extent the file sets.
WmfLayout read_wmf_layout(const QByteArray& bytes);

// Plays the metafile on a white raster of its natural size.
QImage play_wmf(const QByteArray& bytes);

}  // namespace tovra
