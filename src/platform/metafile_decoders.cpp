// Enhanced and Windows metafiles, each played by our own player on a raster of its natural size.

#include "platform/emf_layout.h"
#include "platform/picture_decoders.h"
#include "platform/wmf_player.h"

namespace tovra {

QImage decode_emf(const QByteArray& bytes) {
  return play_emf(bytes);
}

QImage decode_wmf(const QByteArray& bytes) {
  return play_wmf(bytes);
}

}  // namespace tovra
