#include "exif_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <algorithm>

namespace {

constexpr quint16 exif_ifd_pointer = 0x8769;

QByteArray le16(quint16 v) {
  QByteArray b(2, 0);
  qToLittleEndian(v, b.data());
  return b;
}

QByteArray le32(quint32 v) {
  QByteArray b(4, 0);
  qToLittleEndian(v, b.data());
  return b;
}

ExifTag short_tag(quint16 tag, quint16 value) {
  return {tag, 3, 1, le16(value) + QByteArray(2, 0)};
}
ExifTag long_tag(quint16 tag, quint32 value) {
  return {tag, 4, 1, le32(value)};
}

// Values of more than four bytes live after the entries, at an even offset.
qsizetype overflow_size(const ExifTag& t) {
  return t.value.size() > 4 ? (t.value.size() + 1) & ~1 : 0;
}

qsizetype ifd_size(const QList<ExifTag>& tags) {
  qsizetype size = 2 + 12 * tags.size() + 4;
  for (const ExifTag& t : tags) size += overflow_size(t);
  return size;
}

// Appends an IFD (entries sorted by tag, no next IFD) at the end of `out`; offsets count from the start
// of `out`, where the TIFF header is.
void append_ifd(QByteArray& out, QList<ExifTag> tags) {
  std::sort(tags.begin(), tags.end(), [](const ExifTag& a, const ExifTag& b) { return a.tag < b.tag; });
  qsizetype data_offset = out.size() + 2 + 12 * tags.size() + 4;
  QByteArray data;
  out += le16(tags.size());
  for (const ExifTag& t : tags) {
    out += le16(t.tag) + le16(t.type) + le32(t.count);
    if (t.value.size() > 4) {
      out += le32(data_offset + data.size());
      data += t.value;
      data.resize(data.size() + overflow_size(t) - t.value.size(), 0);
    } else {
      out += t.value + QByteArray(4 - t.value.size(), 0);
    }
  }
  out += le32(0) + data;
}

// A little-endian TIFF structure: the first IFD with `first` tags, then an Exif IFD with `exif` tags.
QByteArray tiff_structure(QList<ExifTag> first, const QList<ExifTag>& exif) {
  QByteArray out = QByteArray("II*\0", 4) + le32(8);
  first.append(long_tag(exif_ifd_pointer, 0));
  first.last().value = le32(8 + ifd_size(first));
  append_ifd(out, first);
  append_ifd(out, exif);
  return out;
}

}  // namespace

ExifTag ascii_tag(quint16 tag, const QByteArray& text) {
  return {tag, 2, quint32(text.size() + 1), text + QByteArray(1, 0)};
}

ExifTag rational_tag(quint16 tag, quint32 numerator, quint32 denominator) {
  return {tag, 5, 1, le32(numerator) + le32(denominator)};
}

QByteArray plain_jpeg() {
  QImage image(16, 8, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return jpeg;
}

QByteArray jpeg_with_exif(const QList<ExifTag>& first, const QList<ExifTag>& exif) {
  QByteArray jpeg = plain_jpeg();
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff_structure(first, exif);
  QByteArray length(2, 0);
  qToBigEndian(quint16(payload.size() + 2), length.data());
  return jpeg.insert(2, QByteArray("\xff\xe1", 2) + length + payload);
}

QByteArray tiff_with_exif(const QList<ExifTag>& exif) {
  // The single pixel follows the structure, whose size does not depend on the strip offset.
  QList<ExifTag> image_tags = {short_tag(256, 1), short_tag(257, 1), short_tag(258, 8),
                               short_tag(259, 1), short_tag(262, 1), long_tag(273, 0),
                               short_tag(277, 1), short_tag(278, 1), long_tag(279, 1)};
  const quint32 pixel_offset = quint32(tiff_structure(image_tags, exif).size());
  image_tags[5] = long_tag(273, pixel_offset);
  return tiff_structure(image_tags, exif) + QByteArray(1, char(0x80));
}
