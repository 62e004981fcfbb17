#pragma once
// Decoders for the picture kinds.  Each takes the file's bytes and returns an RGB32 or ARGB32
// raster, or throws PictureError with a reason (the caller adds the file name).

#include <QByteArray>
#include <QImage>

namespace tovra {

QImage decode_jpeg(const QByteArray& bytes);
QImage decode_bitmap(const QByteArray& bytes);
QImage decode_icon(const QByteArray& bytes);

// The first image of `bytes` in Qt's image `format` ("png", "tiff") in the format it is stored
// in, 16-bit and floating point formats included.
QImage decode_as_stored(const QByteArray& bytes, const char* format);
// `image` as the RGB32 or ARGB32 raster that pictures are shown from.
QImage to_shown_format(QImage image);

}  // namespace tovra
