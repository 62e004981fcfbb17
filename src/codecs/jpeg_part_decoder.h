#pragma once
// A part of a JPEG picture decoded alone, through libjpeg's cropped and skipped scanlines: the
// rows above the part are only entropy-decoded, and only the columns around it are transformed,
// so that a part the size of a screen costs a fraction of the whole camera frame.  And a picture
// decoded a band of rows at a time straight into its reduction, so that showing it small never
// needs the whole frame in memory.

#include <QByteArray>
#include <QImage>
#include <QRect>

namespace tovra {

// The pixels of `part` (cut to the picture) exactly as decode_jpeg gives them, at the file's own
// depth (Grayscale8 or RGB888).  Throws PictureError with the reason.
QImage decode_jpeg_part(const QByteArray& bytes, const QRect& part);

// The picture reduced by blocks of `reduction` pixels, exactly as box_reduced(decode_jpeg(bytes),
// reduction) gives it, at the file's own depth.  Throws PictureError with the reason.
QImage decode_jpeg_reduced(const QByteArray& bytes, int reduction);

}  // namespace tovra
