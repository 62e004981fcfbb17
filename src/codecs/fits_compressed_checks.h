#pragma once
// What is checked of a tile-compressed FITS image before cfitsio decompresses it.  cfitsio trusts
// the table that holds the tiles: a damaged one makes it allocate gigabytes for a few kilobytes of
// file, read past the bytes it was given, or crash.  These checks refuse such a table first.

#include <fitsio.h>

#include <QByteArray>

namespace tovra {

// The largest tile accepted, in pixels, for an image of fewer pixels than this: a tile larger than
// its image is allowed (cfitsio clips it), within reason.
constexpr qint64 max_small_image_tile = qint64(1) << 20;

// Throws PictureError unless the compressed image of the current HDU of `file`, opened from the
// bytes `original`, is sound: a known axis count; tiles of a size that fits the image; as many
// table rows as tiles; the table and its heap within the file; every tile's compressed bytes
// within the heap; the unquantized tiles of a double precision image inflating to its doubles;
// gzip tiles inflating to no more than their pixels' doubles; and HCOMPRESS tiles decoding to
// their tile's size.  (cfitsio itself refuses an unknown compression or BITPIX: the HDU is then
// no image.)
void check_compressed_image(fitsfile* file, const QByteArray& original);

}  // namespace tovra
