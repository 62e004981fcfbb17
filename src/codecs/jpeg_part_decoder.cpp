#include "codecs/jpeg_part_decoder.h"

#include <csetjmp>
#include <cstdio>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "codecs/jpeg_decoder.h"
#include "imaging/area_scaling.h"
#include "imaging/picture_limits.h"

namespace tovra {

namespace {

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the
// phase that called the library.  Each phase is a function of its own holding nothing that needs
// destroying, so that the jump skips no destructor.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void on_message(j_common_ptr) {}  // warnings (a truncated file) are no failure, as in decode_jpeg

// Margin decoded around the part: the decoder's upsampling of colour reads the pixels beside
// a pixel, so the pixels at the edge of a cropped decode may differ from the whole picture's.
constexpr int margin = 16;

bool read_header(jpeg_decompress_struct* info, JpegErrors* errors, const unsigned char* data,
                 unsigned long size) {
  if (setjmp(errors->jump)) return false;
  jpeg_mem_src(info, data, size);
  jpeg_read_header(info, TRUE);
  return true;
}

// Starts the decoder on rows [top, ...) and the columns [*left, *left + *width), which it widens
// to whole blocks.
bool start(jpeg_decompress_struct* info, JpegErrors* errors, int top, JDIMENSION* left, JDIMENSION* width) {
  if (setjmp(errors->jump)) return false;
  info->out_color_space = info->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(info);
  jpeg_crop_scanline(info, left, width);
  if (top > 0 && jpeg_skip_scanlines(info, JDIMENSION(top)) != JDIMENSION(top)) return false;
  return true;
}

// Starts the decoder on the whole picture.
bool start_whole(jpeg_decompress_struct* info, JpegErrors* errors) {
  if (setjmp(errors->jump)) return false;
  info->out_color_space = info->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(info);
  return true;
}

bool read_rows(jpeg_decompress_struct* info, JpegErrors* errors, unsigned char* bits, qsizetype stride,
               int rows) {
  if (setjmp(errors->jump)) return false;
  for (int y = 0; y < rows;) {
    JSAMPROW row = bits + y * stride;
    const JDIMENSION read = jpeg_read_scanlines(info, &row, 1);
    if (read == 0) return false;
    y += int(read);
  }
  return true;
}

// Owns the decoder's state; destroyed outside any jump.
struct Decompressor {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  Decompressor() {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = on_error;
    errors.manager.output_message = on_message;
    jpeg_create_decompress(&info);
  }
  ~Decompressor() { jpeg_destroy_decompress(&info); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  [[noreturn]] void fail() const {
    throw PictureError(errors.message[0] ? errors.message : "the JPEG part could not be decoded");
  }
};

}  // namespace

QImage decode_jpeg_part(const QByteArray& bytes, const QRect& part) {
  Decompressor d;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  if (!read_header(&d.info, &d.errors, data, static_cast<unsigned long>(bytes.size()))) d.fail();
  const int width = int(d.info.image_width), height = int(d.info.image_height);
  check_picture_size(width, height);
  const QRect wanted = part & QRect(0, 0, width, height);
  if (wanted.isEmpty()) return {};
  // CMYK files take the whole decoder's own conversion.
  if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK)
    return decode_jpeg(bytes).copy(wanted);
  const QRect area = wanted.adjusted(-margin, -margin, margin, margin) & QRect(0, 0, width, height);
  JDIMENSION left = JDIMENSION(area.left()), columns = JDIMENSION(area.width());
  if (!start(&d.info, &d.errors, area.top(), &left, &columns)) d.fail();
  const bool grey = d.info.out_color_space == JCS_GRAYSCALE;
  QImage strip(int(d.info.output_width), area.height(),
               grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  if (strip.isNull()) throw PictureError("not enough memory for the picture");
  if (!read_rows(&d.info, &d.errors, strip.bits(), strip.bytesPerLine(), area.height())) d.fail();
  jpeg_abort_decompress(&d.info);
  return strip.copy(wanted.translated(-int(left), -area.top()));
}

QImage decode_jpeg_reduced(const QByteArray& bytes, int reduction) {
  Decompressor d;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  if (!read_header(&d.info, &d.errors, data, static_cast<unsigned long>(bytes.size()))) d.fail();
  const int width = int(d.info.image_width), height = int(d.info.image_height);
  check_picture_size(width, height);
  if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK)
    return box_reduced(decode_jpeg(bytes), reduction);
  if (!start_whole(&d.info, &d.errors)) d.fail();
  const bool grey = d.info.out_color_space == JCS_GRAYSCALE;
  BoxReducer reducer(QSize(width, height), reduction, grey ? 1 : 3);
  // A band of rows at a time, a whole number of the blocks reduced, so that the band stays in
  // the processor's cache between decoding and reducing.
  const int band = std::max(1, reduction) * std::max(1, 16 / std::max(1, reduction));
  QImage strip(width, band, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  if (strip.isNull()) throw PictureError("not enough memory for the picture");
  for (int top = 0; top < height; top += band) {
    const int rows = std::min(band, height - top);
    if (!read_rows(&d.info, &d.errors, strip.bits(), strip.bytesPerLine(), rows)) d.fail();
    for (int y = 0; y < rows; ++y) reducer.add_row(strip.constScanLine(y));
  }
  jpeg_abort_decompress(&d.info);
  QImage reduced = reducer.result();
  if (reduced.isNull()) throw PictureError("not enough memory for the picture");
  return reduced;
}

}  // namespace tovra
