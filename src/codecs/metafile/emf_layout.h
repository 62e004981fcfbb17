#pragma once
// The header and record framing of enhanced metafiles (.emf).

#include <QByteArray>
#include <QSize>

#include "codecs/metafile/gdi_state.h"

namespace tovra {

struct EmfLayout {
  QSize size;              // natural size in pixels
  gdi::DeviceFrame frame;  // reference-device pixels to raster pixels
  int handle_count = 0;
};

// Checks the header and that every record lies inside the file up to the end record; throws
// PictureError with the reason otherwise.  The natural size is the header's frame (0.01 mm)
// times the reference device's pixels per millimetre.  A valid `size` replaces it.
EmfLayout read_emf_layout(const QByteArray& bytes, QSize size = {});

// Plays the enhanced metafile on a white raster of its natural size, or of `size` when given
// (the picture's frame is stretched to fill it).
QImage play_emf(const QByteArray& bytes, QSize size = {});

}  // namespace tovra
