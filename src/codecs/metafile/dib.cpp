// Embedded bitmaps: the header is checked here, then Qt's BMP reader decodes the pixels of a
// .bmp file assembled in memory (file header, the DIB's header and colour table, its bits).

#include "codecs/metafile/dib.h"

#include <QBuffer>
#include <QImageReader>
#include <cstring>

#include "codecs/raster/raster_decoders.h"

namespace tovra {

namespace {

constexpr uint32_t bi_rgb = 0, bi_rle8 = 1, bi_rle4 = 2, bi_bitfields = 3, bi_jpeg = 4, bi_png = 5,
                   bi_alphabitfields = 6;

struct DibLayout {
  qint64 width = 0, height = 0;
  int bits_per_pixel = 0;
  uint32_t compression = bi_rgb;
  qsizetype info_size = 0;  // header, masks and colour table
  qint64 bits_size = 0;     // what the rows need, 0 when compressed
};

// Reads the header alone and works out how many bytes precede the pixels and how many the rows
// need. Both decoders start here, so a bitmap it refuses never reaches the pixel reading.
DibLayout read_layout(ByteView dib) {
  DibLayout d;
  const uint32_t header = dib.u32(0);
  qint64 colours = 0;
  int entry = 4;
  // The 12-byte core header has unsigned 16-bit sizes, 3-byte colour entries and no compression
  // field, so compression stays bi_rgb.
  if (header == 12) {
    d.width = dib.u16(4);
    d.height = dib.u16(6);
    d.bits_per_pixel = dib.u16(10);
    entry = 3;
    if (d.bits_per_pixel <= 8) colours = qint64(1) << d.bits_per_pixel;
  } else if (header >= 40 && header <= 124) {
    d.width = dib.i32(4);
    d.height = dib.i32(8);
    d.bits_per_pixel = dib.u16(14);
    d.compression = dib.u32(16);
    const uint32_t used = dib.u32(32);
    if (used > 256 && d.bits_per_pixel <= 8)
      throw PictureError("a bitmap announces more colours than it can use");
    if (used > 65536) throw PictureError("a bitmap announces an absurd colour count");
    // A count of zero means the full table for the depth: 4 bits give 16 entries, 64 bytes at 4
    // bytes each. Deeper bitmaps then have no table.
    colours = used ? used : (d.bits_per_pixel <= 8 ? qint64(1) << d.bits_per_pixel : 0);
  } else {
    throw PictureError("a bitmap has an unknown header");
  }
  switch (d.bits_per_pixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    case 0:
      if (d.compression == bi_jpeg || d.compression == bi_png) break;
      [[fallthrough]];
    default:
      throw PictureError("a bitmap has an unsupported number of bits per pixel");
  }
  qint64 masks = 0;
  // The masks follow a 40-byte header as separate words; longer headers hold them inside, so
  // adding them there would shift the colour table and the pixels.
  if (header == 40 && d.compression == bi_bitfields) masks = 12;
  if (header == 40 && d.compression == bi_alphabitfields) masks = 16;
  d.info_size = qsizetype(header + masks + colours * entry);
  // A negative height marks rows stored from the top down; only its magnitude counts for sizes.
  const qint64 rows = d.height < 0 ? -d.height : d.height;
  if (d.compression != bi_jpeg && d.compression != bi_png) check_picture_size(d.width, rows);
  if (d.compression == bi_rgb || d.compression == bi_bitfields || d.compression == bi_alphabitfields)
    d.bits_size = (d.width * d.bits_per_pixel + 31) / 32 * 4 * rows;
  else if (d.compression != bi_rle8 && d.compression != bi_rle4 && d.compression != bi_jpeg &&
           d.compression != bi_png)
    throw PictureError("a bitmap has an unknown compression");
  return d;
}

QImage read_bmp_file(const QByteArray& file) {
  QBuffer buffer;
  buffer.setData(file);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "bmp");
  reader.setDecideFormatFromContent(false);
  reader.setAutoDetectImageFormat(false);
  // The limit is in mebibytes: four bytes a pixel, shifted down by 20 bits, plus one so that the
  // rounding down does not refuse a picture of the largest size.
  reader.setAllocationLimit(int((max_picture_pixels * 4) >> 20) + 1);
  QImage image = reader.read();
  if (image.isNull())
    throw PictureError("an embedded bitmap cannot be read: " + reader.errorString().toStdString());
  return image;
}

void put_u32(QByteArray& out, qsizetype at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xff);
}

}  // namespace

QImage decode_dib(ByteView header, ByteView bits) {
  const DibLayout d = read_layout(header);
  const ByteView info = header.sub(0, d.info_size);
  if (d.compression == bi_jpeg || d.compression == bi_png) {
    // Read as the compression names it, not as the bytes look: any other reader is not asked.
    try {
      return decode_as_stored(QByteArray::fromRawData(bits.data(), bits.size()),
                              d.compression == bi_png ? "png" : "jpeg");
    } catch (const PictureError& e) {
      throw PictureError(std::string("an embedded compressed bitmap cannot be read: ") + e.what());
    }
  }
  if (bits.size() < d.bits_size) throw PictureError("a bitmap's rows are shorter than its size");
  // A run-length encoded bitmap gives at most 255 pixels for two bytes; a larger size is a lie
  // that would only cost memory.
  const qint64 rows = d.height < 0 ? -d.height : d.height;
  // Uncompressed bitmaps have a non-zero bits_size by now, so this concerns run-length data. 1000
  // bytes allow 128000 + 65536 = 193536 pixels; the constant leaves room for small files with
  // mostly empty pictures.
  if (!d.bits_size && d.width * rows > qint64(bits.size()) * 128 + 65536)
    throw PictureError("a compressed bitmap is larger than its data can fill");
  const qsizetype bits_used = d.bits_size ? qsizetype(d.bits_size) : bits.size();
  // The 14-byte file header holds the signature, the file size at byte 2 and the offset of the
  // pixels at byte 10. With a 40-byte header and 16 colours the info is 104 bytes, so the pixels
  // start at 118.
  QByteArray file(14, '\0');
  file[0] = 'B';
  file[1] = 'M';
  put_u32(file, 2, uint32_t(14 + info.size() + bits_used));
  put_u32(file, 10, uint32_t(14 + info.size()));
  file.append(info.data(), info.size());
  file.append(bits.data(), bits_used);
  return read_bmp_file(file);
}

// Only uncompressed 32-bit pixels are copied raw, which keeps their fourth byte as alpha; the rest
// go through decode_dib and are converted to the same format.
QImage decode_dib_with_alpha(ByteView header, ByteView bits) {
  const DibLayout d = read_layout(header);
  if (d.bits_per_pixel != 32 || d.compression != bi_rgb)
    return decode_dib(header, bits).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (bits.size() < d.bits_size) throw PictureError("a bitmap's rows are shorter than its size");
  const int w = int(d.width), h = int(d.height < 0 ? -d.height : d.height);
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) throw PictureError("not enough memory for an embedded bitmap");
  for (int y = 0; y < h; ++y) {
    // Rows run from the bottom up unless the height is negative.
    const int row = d.height < 0 ? y : h - 1 - y;
    std::memcpy(image.scanLine(y), bits.data() + qsizetype(row) * w * 4, std::size_t(w) * 4);
  }
  return image;
}

// In a packed bitmap the pixels follow the colour table directly, so info_size is also where the
// bits begin.
QImage decode_dib(ByteView dib) {
  const DibLayout d = read_layout(dib);
  return decode_dib(dib.sub(0, d.info_size), dib.from(d.info_size));
}

}  // namespace tovra
