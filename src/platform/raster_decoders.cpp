// Bitmap and icon decoding through Qt's image readers; metafile kinds are chosen here too.

#include <QBuffer>
#include <QImageReader>

#include "platform/picture.h"
#include "platform/picture_decoders.h"

namespace tovra {

namespace {

// Reads the first image of `bytes` in `format`, refusing absurd sizes before allocating.
QImage read_with_qt(const QByteArray& bytes, const char* format) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setDecideFormatFromContent(false);
  reader.setAllocationLimit(int((max_picture_pixels * 4) >> 20) + 1);  // our own limit decides, not Qt's
  const QSize size = reader.size();
  if (size.isValid()) check_picture_size(size.width(), size.height());
  QImage image = reader.read();
  if (image.isNull()) throw PictureError(reader.errorString().toStdString());
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

}  // namespace

QImage decode_bitmap(const QByteArray& bytes) { return read_with_qt(bytes, "bmp"); }

// An icon file may hold several images; the first is the picture.
QImage decode_icon(const QByteArray& bytes) { return read_with_qt(bytes, "ico"); }

}  // namespace tovra
