/*
 * Checks an enhanced metafile before it is drawn, and works out the raster size and the transform
 * onto it. The header is checked first, then the records are walked by their own sizes up to the
 * end record; play_emf repeats that walk and relies on these checks. The header's frame gives the
 * size unless the caller passes one.
 */
#include "codecs/metafile/emf_layout.h"

#include <cmath>

#include "codecs/metafile/metafile_bytes.h"
#include "imaging/picture_limits.h"

namespace tovra {

namespace {

constexpr uint32_t emr_header = 1, emr_eof = 14, emf_signature = 0x464D4520;

// Rounds halves up, the same way the reference pictures were sized.
qint64 round_half_up(double v) {
  return qint64(std::floor(v + 0.5));
}

}  // namespace

EmfLayout read_emf_layout(const QByteArray& bytes, QSize size) {
  const ByteView file(bytes);
  if (!file.has(0, 88) || file.u32(0) != emr_header || file.u32(40) != emf_signature)
    throw PictureError("the file is not an enhanced metafile (its header is not one)");
  const uint32_t header_size = file.u32(4);
  if (header_size < 88 || header_size % 4 || !file.has(0, header_size))
    throw PictureError("the enhanced metafile's header has an invalid size");
  if (file.u32(48) > uint64_t(file.size())) throw PictureError("the file is truncated");

  // The records must follow each other inside the file up to the end record.
  for (qsizetype at = 0;;) {
    if (!file.has(at, 8)) throw PictureError("the file is truncated: its end record is missing");
    const uint32_t type = file.u32(at), size = file.u32(at + 4);
    // A size of at least 8 also keeps the walk moving forward; a zero would loop forever.
    if (size < 8 || size % 4) throw PictureError("the file holds a record with an invalid size");
    if (!file.has(at, size)) throw PictureError("the file is truncated inside a record");
    if (type == emr_eof) break;
    at += size;
  }

  const double left = file.i32(24), top = file.i32(28), right = file.i32(32), bottom = file.i32(36);
  const double device_w = file.i32(72), device_h = file.i32(76), mm_w = file.i32(80), mm_h = file.i32(84);
  if (right <= left || bottom <= top || device_w <= 0 || device_h <= 0 || mm_w <= 0 || mm_h <= 0)
    throw PictureError("the enhanced metafile's header gives no size");
  // The frame in 0.01 mm, in pixels of the reference device.
  const double per_mm_x = device_w / mm_w, per_mm_y = device_h / mm_h;
  // A frame 21000 units wide on a device of 1920 pixels over 480 mm gives 21000 * 4 / 100 = 840
  // pixels.
  const double frame_w = (right - left) * per_mm_x / 100, frame_h = (bottom - top) * per_mm_y / 100;
  const qint64 w = size.isValid() ? size.width() : round_half_up(frame_w);
  const qint64 h = size.isValid() ? size.height() : round_half_up(frame_h);
  check_picture_size(w, h);

  EmfLayout layout;
  layout.size = QSize(int(w), int(h));
  layout.frame.pixels_per_mm = QPointF(per_mm_x, per_mm_y);
  // Qt applies the left factor first: the frame's corner moves to the origin, then the frame is
  // scaled to the raster.
  layout.frame.device_to_raster = QTransform::fromTranslate(-left * per_mm_x / 100, -top * per_mm_y / 100) *
                                  QTransform::fromScale(w / frame_w, h / frame_h);
  layout.handle_count = file.u16(56);
  return layout;
}

}  // namespace tovra
