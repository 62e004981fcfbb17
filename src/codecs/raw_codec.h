#pragma once
// Camera raw files (CR2, CR3, NEF, ARW, RAF, ORF, RW2, PEF, DNG) through LibRaw.  A sensor with a
// Bayer mosaic is kept as its linear 16-bit mosaic, less the black level, with the pattern and the
// camera's white balance: it is shown and measured debayered (imaging/debayer.h), and cuts and
// exports keep the mosaic (written as FITS).  Other sensors (X-Trans, three-colour, linear DNG)
// are interpolated by LibRaw into linear 16-bit red, green and blue.

#include <QByteArray>
#include <memory>

#include "imaging/picture_data.h"

namespace tovra {

// The data of the raw file `bytes`, with FITS header cards for what its metadata says: DATE-OBS
// (the camera's clock, whose zone the file does not give), EXPTIME, INSTRUME and ISOSPEED.  Throws
// PictureError with LibRaw's reason for a file it cannot read, and for a picture beyond the size
// limits before its data is decoded.
std::unique_ptr<PictureData> decode_raw(const QByteArray& bytes);

}  // namespace tovra
