#pragma once
// A part of a JPEG picture decoded alone, through libjpeg's cropped and skipped scanlines: the
// rows above the part are only entropy-decoded, and only the columns around it are transformed,
// so that a part the size of a screen costs a fraction of the whole camera frame.

#include <QByteArray>
#include <QImage>
#include <QRect>

namespace tovra {

// The pixels of `part` (cut to the picture) exactly as decode_jpeg gives them, at the file's own
// depth (Grayscale8 or RGB888).  Throws PictureError with the reason.
QImage decode_jpeg_part(const QByteArray& bytes, const QRect& part);

}  // namespace tovra
