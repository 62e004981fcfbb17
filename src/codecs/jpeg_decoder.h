#pragma once
// JPEG through the TurboJPEG API: the file's bytes to a raster at the file's own depth (Grayscale8
// or RGB888), or PictureError with a reason (the caller adds the file name).

#include <QByteArray>
#include <QImage>

namespace tovra {

QImage decode_jpeg(const QByteArray& bytes);

}  // namespace tovra
