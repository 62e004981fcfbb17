#pragma once
// PNG and TIFF pictures of more than 8 bits a channel: their samples as linear picture data,
// and the data written back as a 16-bit file.

#include <QByteArray>
#include <QImage>
#include <memory>

#include "imaging/picture.h"
#include "imaging/picture_data.h"

namespace tovra {

// The 16-bit data of `image` (grey, or red, green, blue and alpha), or null when `image` has
// at most 8 bits a channel.  Floating point images are brought to 16 bits.
std::unique_ptr<PictureData> data_from_deep_image(const QImage& image);

// A file of `kind` (fits, png or tiff) holding `data`: FITS with its header, PNG and TIFF at
// 16 bits a channel.  Throws PictureError when it cannot be encoded.
QByteArray encode_picture_data(PictureKind kind, const PictureData& data);

}  // namespace tovra
