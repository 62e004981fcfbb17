// Bitmap, icon, PNG and TIFF decoding through Qt's image readers.

#include "codecs/raster/raster_decoders.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>

#include "imaging/picture_limits.h"

namespace tovra {

namespace {

quint32 big_endian_u32(const QByteArray& bytes, qsizetype at) {
  const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
  return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

quint32 little_endian_u32(const QByteArray& bytes, qsizetype at) {
  const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
  return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}

constexpr QByteArrayView png_signature("\x89PNG\r\n\x1a\n", 8);

// libpng allocates a whole chunk of the length it announces before reading it, so a chunk that
// claims more bytes than the file holds is refused here, before the bytes reach it.
void check_png_chunks(const QByteArray& bytes) {
  if (!bytes.startsWith(png_signature)) return;  // the reader reports what it is not
  for (qsizetype at = png_signature.size(); at + 8 <= bytes.size();) {
    const qint64 length = big_endian_u32(bytes, at);
    const QByteArray type = bytes.mid(at + 4, 4);
    const qint64 left = bytes.size() - at - 12;
    if (length > std::max<qint64>(left, 0))
      throw PictureError(QString("a PNG chunk (%1) announces %2 bytes where %3 are left in the file")
                             .arg(QString::fromLatin1(type.toPercentEncoding()))
                             .arg(length)
                             .arg(std::max<qint64>(left, 0))
                             .toStdString());
    if (type == "IEND") return;
    at += 12 + length;
  }
}

// An icon's images may be PNG files, which reach libpng in their turn.
void check_icon_pngs(const QByteArray& bytes) {
  if (bytes.size() < 6) return;
  const int count = uchar(bytes[4]) | uchar(bytes[5]) << 8;
  for (int i = 0; i < count && 6 + 16 * (i + 1) <= bytes.size(); ++i) {
    const qint64 size = little_endian_u32(bytes, 6 + 16 * i + 8);
    const qint64 offset = little_endian_u32(bytes, 6 + 16 * i + 12);
    if (offset >= bytes.size()) continue;
    const QByteArray image = bytes.mid(offset, qsizetype(std::min<qint64>(size, bytes.size() - offset)));
    check_png_chunks(image);
  }
}

}  // namespace

// Reads the first image of `bytes` in `format`, refusing absurd sizes before allocating.  The
// format is the one the file's extension names, whatever the content looks like: Qt would
// otherwise hand content it recognises (a GIF named .ico) to another reader.
QImage decode_as_stored(const QByteArray& bytes, const char* format) {
  if (qstrcmp(format, "png") == 0) check_png_chunks(bytes);
  if (qstrcmp(format, "ico") == 0) check_icon_pngs(bytes);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setDecideFormatFromContent(false);
  reader.setAutoDetectImageFormat(false);
  // Our own limit decides, not Qt's: up to 16 bytes a pixel for floating point colour.
  reader.setAllocationLimit(int((max_picture_pixels * 16) >> 20) + 1);
  // A top-down bitmap announces a negative height, which holds to the limits as its length does.
  const QSize size = reader.size();
  if (size != QSize()) check_picture_size(std::abs(qint64(size.width())), std::abs(qint64(size.height())));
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
