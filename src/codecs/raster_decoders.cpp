// Bitmap, icon, PNG and TIFF decoding through Qt's image readers.

#include <QBuffer>
#include <QImageReader>

#include "codecs/picture_decoders.h"
#include "imaging/picture_limits.h"

namespace tovra {

// Reads the first image of `bytes` in `format`, refusing absurd sizes before allocating.
QImage decode_as_stored(const QByteArray& bytes, const char* format) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setDecideFormatFromContent(false);
  // Our own limit decides, not Qt's: up to 16 bytes a pixel for floating point colour.
  reader.setAllocationLimit(int((max_picture_pixels * 16) >> 20) + 1);
  const QSize size = reader.size();
  if (size.isValid()) check_picture_size(size.width(), size.height());
  QImage image = reader.read();
  if (image.isNull()) throw PictureError(reader.errorString().toStdString());
  return image;
}

QImage to_stored_format(QImage image) {
  if (image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_ARGB32);
  if (image.isGrayscale()) return image.convertToFormat(QImage::Format_Grayscale8);
  return image.convertToFormat(QImage::Format_RGB888);
}

namespace {

QImage read_with_qt(const QByteArray& bytes, const char* format) {
  return to_stored_format(decode_as_stored(bytes, format));
}

}  // namespace

QImage decode_bitmap(const QByteArray& bytes) {
  return read_with_qt(bytes, "bmp");
}

// An icon file may hold several images; the first is the picture.
QImage decode_icon(const QByteArray& bytes) {
  return read_with_qt(bytes, "ico");
}

}  // namespace tovra
