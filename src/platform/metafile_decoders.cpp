// Enhanced and Windows metafiles.

#include "platform/picture.h"
#include "platform/picture_decoders.h"

namespace tovra {

QImage decode_emf(const QByteArray&) { throw PictureError("enhanced metafiles (.emf) are not supported yet"); }

QImage decode_wmf(const QByteArray&) { throw PictureError("Windows metafiles (.wmf) are not supported yet"); }

}  // namespace tovra
