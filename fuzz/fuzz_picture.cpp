// One libFuzzer target per picture kind (FUZZ_KIND names it): any input must load or be refused
// with PictureError, without a crash, a read or write out of bounds, undefined behaviour or a
// hang.  The kind is chosen as the program chooses it, by the file name's extension.  A fault in
// our own code that the FITS decoder process meets stops the run too (codecs/sanitizer_reports.h).

#include <QGuiApplication>
#include <QImageReader>
#include <cstdint>
#include <cstdlib>

#include "codecs/decoded_memory.h"
#include "codecs/fits_worker.h"
#include "codecs/metafile/emf_layout.h"
#include "codecs/metafile/wmf_player.h"
#include "codecs/picture_codec.h"

namespace {

#define FUZZ_STRINGIFY2(x) #x
#define FUZZ_STRINGIFY(x) FUZZ_STRINGIFY2(x)

const tovra::PictureKind kind = tovra::picture_kind_for_path("x." FUZZ_STRINGIFY(FUZZ_KIND));

// Large metafile rasters are legal but make each run slow; the fuzzer spends its time on parsing.
constexpr qint64 metafile_pixel_limit = qint64(1) << 20;

bool metafile_too_large(const QByteArray& bytes) {
  QSize natural;
  if (kind == tovra::PictureKind::wmf) natural = tovra::read_wmf_layout(bytes).size;
  if (kind == tovra::PictureKind::emf) natural = tovra::read_emf_layout(bytes).size;
  return qint64(natural.width()) * natural.height() > metafile_pixel_limit;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  // Compressed FITS images are decoded in the decoder process of this build; it must give up on an
  // input before libFuzzer's limit of 10 s an input does.
  tovra::set_fits_decoder({{}, {}, 8000, 5});
  // Decompressed XISF data stays well within libFuzzer's memory limit.
  tovra::set_decoded_memory_budget(qint64(512) << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    if (metafile_too_large(bytes)) return 0;
    tovra::decode_picture(kind, bytes);
  } catch (const tovra::PictureError&) {
  }
  return 0;
}
