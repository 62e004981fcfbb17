// One libFuzzer target per metafile kind (FUZZ_KIND_wmf or FUZZ_KIND_emf): any input must load
// or be refused with PictureError, without a crash, a leak of bounds or a hang.

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

#include "codecs/metafile/emf_layout.h"
#include "codecs/metafile/wmf_player.h"
#include "codecs/picture_codec.h"
#include "imaging/picture.h"

namespace {

// Large rasters are legal but make each run slow; the fuzzer spends its time on parsing.
constexpr qint64 fuzz_pixel_limit = qint64(1) << 20;

QSize natural_size(const QByteArray& bytes) {
#ifdef FUZZ_KIND_wmf
  return tovra::read_wmf_layout(bytes).size;
#else
  return tovra::read_emf_layout(bytes).size;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    const QSize natural = natural_size(bytes);
    if (qint64(natural.width()) * natural.height() > fuzz_pixel_limit) return 0;
#ifdef FUZZ_KIND_wmf
    tovra::decode_picture(tovra::PictureKind::wmf, bytes);
#else
    tovra::decode_picture(tovra::PictureKind::emf, bytes);
#endif
  } catch (const tovra::PictureError&) {
  }
  return 0;
}
