#pragma once
// The picture kinds that Qt's image readers decode (BMP, ICO, PNG, TIFF, and compressed bitmaps
// inside metafiles).  The format is always the one the caller names, never guessed from the
// bytes, and every reader is held to the picture size limits before it allocates.  Each takes
// the bytes and returns a raster at the file's own depth (see to_stored_format), or throws
// PictureError with a reason.

#include <QByteArray>
#include <QImage>

namespace tovra {

QImage decode_bitmap(const QByteArray& bytes);
QImage decode_icon(const QByteArray& bytes);

// The first image of `bytes` in Qt's image `format` ("png", "tiff", "jpeg") in the format it is
// stored in, 16-bit and floating point formats included.
QImage decode_as_stored(const QByteArray& bytes, const char* format);
// `image` in the format a picture keeps its 8-bit samples in: Grayscale8 for a grey picture,
// ARGB32 for one with transparency, RGB888 for any other.
QImage to_stored_format(QImage image);

}  // namespace tovra
