#pragma once
// FITS images through cfitsio: reading the first image with data of a file into picture data,
// and writing picture data back as a FITS file with its header kept.

#include <QByteArray>
#include <memory>

#include "imaging/picture_data.h"

namespace tovra {

// Reads the first image HDU that holds data (a primary array or an IMAGE extension, 8, 16 and
// 32-bit integer or 32/64-bit floating point; of more than two axes the first plane).  The rows
// are turned so that the data's first row is the top of the picture (FITS row 1 is the bottom).
// Throws PictureError for a file that is not FITS, holds no image or is cut short.  A file with a
// tile-compressed HDU is decoded in the FITS decoder process (codecs/fits_worker.h): cfitsio's
// decompression cannot be trusted with a damaged file, and there a crash, a hang or a flood of
// memory only refuses the file.
std::unique_ptr<PictureData> decode_fits(const QByteArray& bytes);

// Reads the image as decode_fits does, always in this process: what the decoder process runs.
std::unique_ptr<PictureData> decode_fits_in_process(const QByteArray& bytes);

// A FITS file holding `data` as a two-axis primary image with its stored values, BITPIX,
// BZERO and BSCALE unchanged and its other header cards kept; a cut is recorded in a HISTORY
// line and the reference pixel of a world coordinate system moved with it.
QByteArray encode_fits(const PictureData& data);

}  // namespace tovra
