#pragma once
// Turning a frame into the 8-bit palette indices that a GIF stores.

#include <QImage>
#include <QList>
#include <QRgb>
#include <vector>

namespace tovra::gif_palette {

struct IndexedFrame {
  // The frame's own colours, a power of two of them (2 to 256); empty for a grey frame, whose index
  // of each pixel is its grey level in the animation's global 256-grey palette.
  QList<QRgb> colours;
  std::vector<unsigned char> indices;  // width * height, rows from the top
};

// The indexed form of `frame` (Format_RGB32): grey levels exactly when every pixel is grey; for a
// grey picture with coloured marks (at most a quarter of its pixels in colour) its greys with the
// marks in entries reserved for them (up to 32); otherwise the colours exactly when there are at
// most 256 of them, and a dithered median-cut palette beyond.  Throws std::bad_alloc when memory
// runs out.
IndexedFrame index_frame(const QImage& frame);

}  // namespace tovra::gif_palette
