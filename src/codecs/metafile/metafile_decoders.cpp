// Enhanced and Windows metafiles, each played by our own player on a raster of its natural size.

#include "codecs/metafile/metafile_decoders.h"

#include "codecs/metafile/emf_layout.h"
#include "codecs/metafile/wmf_player.h"

namespace tovra {

QImage decode_emf(const QByteArray& bytes) {
  return play_emf(bytes);
}

QImage decode_wmf(const QByteArray& bytes) {
  return play_wmf(bytes);
}

}  // namespace tovra
