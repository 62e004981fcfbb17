#pragma once
// JPEG through the TurboJPEG API: the file's bytes to a raster at the file's own depth (Grayscale8
// or RGB888), or PictureError with a reason (the caller adds the file name).

#include <QByteArray>
#include <QImage>

namespace tovra {

// `reduction` 2, 4 or 8 decodes a copy that many times smaller in each direction (rounded up)
// through the decoder's own scaling, at a fraction of the cost of the full picture.
QImage decode_jpeg(const QByteArray& bytes, int reduction = 1);

}  // namespace tovra
