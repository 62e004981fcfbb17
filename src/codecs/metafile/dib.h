#pragma once
// Device-independent bitmaps as metafiles embed them: a BITMAPINFO header, its colour table
// and the pixel rows, without the file header of a .bmp file.

#include <QImage>

#include "codecs/metafile/metafile_bytes.h"

namespace tovra {

// Decodes the packed DIB in `dib` (header, colour table, bits).  Throws PictureError for a
// header it cannot read, sizes beyond the picture limits, or bits shorter than announced.
QImage decode_dib(ByteView dib);

// Decodes a DIB whose header and bits are apart, as enhanced metafile records hold them.
QImage decode_dib(ByteView header, ByteView bits);

// As above, keeping the premultiplied alpha of a 32-bit bitmap, as alpha blending reads it.
QImage decode_dib_with_alpha(ByteView header, ByteView bits);

}  // namespace tovra
