// JPEG decoding through the TurboJPEG API of libjpeg-turbo.

#include "codecs/jpeg_decoder.h"

#include <turbojpeg.h>

#include <memory>

#include "imaging/picture_limits.h"
#include "imaging/raster_memory.h"

namespace tovra {

namespace {

struct TjDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

// libjpeg-turbo reports a truncated or slightly damaged file as a warning and still fills
// the picture; only a real error is a failure.
bool failed(tjhandle handle, int result) {
  return result != 0 && tjGetErrorCode(handle) != TJERR_WARNING;
}

[[noreturn]] void fail(tjhandle handle) {
  throw PictureError(tjGetErrorStr2(handle));
}

// CMYK and YCCK files decode to inverted (Adobe) CMYK, which we turn into RGB ourselves since
// the library does not convert them.
void cmyk_to_rgb(const std::vector<unsigned char>& cmyk, QImage& image) {
  const unsigned char* p = cmyk.data();
  for (int y = 0; y < image.height(); ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < image.width(); ++x, p += 4, line += 3) {
      const int k = p[3];
      line[0] = uchar(p[0] * k / 255);
      line[1] = uchar(p[1] * k / 255);
      line[2] = uchar(p[2] * k / 255);
    }
  }
}

}  // namespace

QImage decode_jpeg(const QByteArray& bytes) {
  TjHandle owner(tjInitDecompress());
  tjhandle handle = owner.get();
  if (!handle) throw PictureError("the JPEG decoder could not be started");
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto size = static_cast<unsigned long>(bytes.size());

  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (failed(handle, tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colorspace)))
    fail(handle);
  check_picture_size(width, height);

  // Decoded at the file's own depth: one byte a pixel for a grey file, three for colour.
  const bool grey = colorspace == TJCS_GRAY;
  QImage image = new_raster(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  if (image.isNull()) throw PictureError("not enough memory for the picture");

  if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
    std::vector<unsigned char> cmyk(size_t(width) * height * 4);
    if (failed(handle,
               tjDecompress2(handle, data, size, cmyk.data(), width, width * 4, height, TJPF_CMYK, 0)))
      fail(handle);
    cmyk_to_rgb(cmyk, image);
    return image;
  }
  if (failed(handle, tjDecompress2(handle, data, size, image.bits(), width, int(image.bytesPerLine()), height,
                                   grey ? TJPF_GRAY : TJPF_RGB, 0)))
    fail(handle);
  return image;
}

}  // namespace tovra
