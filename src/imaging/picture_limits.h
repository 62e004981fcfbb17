#pragma once
// The limits every decoder keeps to before it allocates pixel memory, and the error that a
// failure to load or decode a picture raises.

#include <QtGlobal>
#include <stdexcept>

namespace tovra {

// A failure to load or decode a picture; the message names the file and the reason.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest raster that any decoder will allocate: 2^28 pixels (1 GiB at 4 bytes a pixel) and
// 65,535 pixels a side.
constexpr qint64 max_picture_pixels = qint64(1) << 28;
constexpr int max_picture_side = 65535;

// Throws PictureError unless a raster of `width` x `height` is within those limits.  Decoders call
// it with the size a header announces, before they allocate any pixel memory.
void check_picture_size(qint64 width, qint64 height);

}  // namespace tovra
