#pragma once
// XISF 1.0 monolithic files (PixInsight's format), read by our own reader: the first image,
// 8, 16 or 32-bit unsigned integer or 32 or 64-bit floating point samples, grey or RGB, in planar or
// normal pixel storage, attached to the file uncompressed or compressed with zlib, LZ4 or Zstandard,
// with or without byte shuffling.  Its FITS keywords become the picture's header cards, and its
// observation time properties DATE-OBS and EXPTIME where the keywords give none.

#include <QByteArray>
#include <memory>

#include "imaging/picture_data.h"

namespace tovra {

// The image of `bytes`.  Every size is checked against the file and the picture size limits before
// anything is allocated or decompressed.  Grey data stored uncompressed is used in place in `bytes`.
// Throws PictureError saying what is wrong.
std::unique_ptr<PictureData> decode_xisf(const QByteArray& bytes);

}  // namespace tovra
