#include "codecs/xisf_codec.h"

#include <lz4.h>
#include <zlib.h>
#include <zstd.h>

#include <QDateTime>
#include <QXmlStreamReader>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <optional>

#include "codecs/decoded_memory.h"
#include "imaging/picture_limits.h"

namespace tovra {

namespace {

[[noreturn]] void fail(const QString& what) {
  throw PictureError(("XISF: " + what).toStdString());
}

constexpr qint64 signature_bytes = 16;  // "XISF0100", the header's length, a reserved word

struct Compression {
  QString codec;  // zlib, lz4, lz4hc or zstd
  qint64 uncompressed = 0;
  int shuffle_item = 0;  // bytes an item for byte shuffling; 0 for none
};

// What the header says about the first image.
struct ImageElement {
  qint64 width = 0, height = 0, channels = 0;
  QString sample_format;
  QString colour_space = "Gray";
  bool planar = true;
  bool big_endian = false;
  qint64 position = -1, size = 0;
  std::optional<Compression> compression;
  QStringList cards;
  QString start_time, end_time;  // Observation:Time:Start and :End
};

qint64 number(QStringView text, const char* what) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  if (!ok || value < 0) fail(QString("the image's %1 is not a number: %2").arg(what, text.toString()));
  return value;
}

void read_geometry(ImageElement& image, const QString& text) {
  const QStringList parts = text.split(':');
  if (parts.size() != 3) fail("only two-dimensional images are read (geometry " + text + ")");
  image.width = number(parts[0], "width");
  image.height = number(parts[1], "height");
  image.channels = number(parts[2], "channel count");
  check_picture_size(image.width, image.height);
  if (image.channels < 1 || image.channels > 1024) fail("the image has " + parts[2] + " channels");
}

void read_location(ImageElement& image, const QString& text) {
  const QStringList parts = text.split(':');
  if (parts.size() != 3 || parts[0] != "attachment")
    fail("only images in attached data blocks are read (location " + text + ")");
  image.position = number(parts[1], "position");
  image.size = number(parts[2], "block size");
}

void read_compression(ImageElement& image, const QString& text) {
  const QStringList parts = text.split(':');
  Compression compression;
  QString codec = parts.value(0);
  const bool shuffled = codec.endsWith("+sh");
  if (shuffled) codec.chop(3);
  if (codec != "zlib" && codec != "lz4" && codec != "lz4hc" && codec != "zstd")
    fail("unknown compression " + text);
  if (parts.size() != (shuffled ? 3 : 2)) fail("malformed compression " + text);
  compression.codec = codec;
  compression.uncompressed = number(parts[1], "uncompressed size");
  if (shuffled) {
    const qint64 item = number(parts[2], "shuffling item size");
    if (item < 1 || item > 16) fail("malformed compression " + text);
    compression.shuffle_item = int(item);
  }
  image.compression = compression;
}

// An 80-character header card from an XISF FITSKeyword element.
QString card_of(const QString& name, const QString& value, const QString& comment) {
  const QString keyword = name.trimmed().toUpper().left(8);
  if (keyword == "COMMENT" || keyword == "HISTORY" || value.isEmpty())
    return (keyword.leftJustified(8) + "  " + (value.isEmpty() ? comment : value)).left(80);
  QString card = keyword.leftJustified(8) + "= " + value.trimmed().rightJustified(20);
  if (!comment.isEmpty()) card += " / " + comment;
  return card.left(80);
}

// Keywords that describe how a FITS file stored the data, which an XISF image no longer does.
bool describes_storage(const QString& card) {
  static const QStringList keys{"SIMPLE", "XTENSION", "BITPIX", "NAXIS", "NAXIS1", "NAXIS2", "NAXIS3",
                                "EXTEND", "BZERO",    "BSCALE", "BLANK", "END",    "PCOUNT", "GCOUNT"};
  return keys.contains(card.left(8).trimmed());
}

void read_image_children(QXmlStreamReader& xml, ImageElement& image) {
  while (xml.readNextStartElement()) {
    const auto a = xml.attributes();
    if (xml.name() == u"FITSKeyword") {
      const QString card =
          card_of(a.value("name").toString(), a.value("value").toString(), a.value("comment").toString());
      if (!describes_storage(card)) image.cards.push_back(card);
    } else if (xml.name() == u"Property") {
      if (a.value("id") == u"Observation:Time:Start") image.start_time = a.value("value").toString();
      if (a.value("id") == u"Observation:Time:End") image.end_time = a.value("value").toString();
    }
    xml.skipCurrentElement();
  }
}

ImageElement read_header(const QByteArray& bytes) {
  if (bytes.size() < signature_bytes || !bytes.startsWith("XISF0100")) fail("not an XISF 1.0 file");
  quint32 length = 0;
  std::memcpy(&length, bytes.constData() + 8, 4);
  length = qFromLittleEndian(length);
  if (qint64(length) > bytes.size() - signature_bytes)
    fail(QString("the file is cut short: its header needs %1 bytes, the file has %2")
             .arg(signature_bytes + qint64(length))
             .arg(bytes.size()));
  QXmlStreamReader xml(QByteArray::fromRawData(bytes.constData() + signature_bytes, qsizetype(length)));
  if (!xml.readNextStartElement() || xml.name() != u"xisf") fail("the header is not an XISF document");
  while (xml.readNextStartElement()) {
    if (xml.name() != u"Image") {
      xml.skipCurrentElement();
      continue;
    }
    ImageElement image;
    const auto a = xml.attributes();
    read_geometry(image, a.value("geometry").toString());
    image.sample_format = a.value("sampleFormat").toString();
    if (a.hasAttribute("colorSpace")) image.colour_space = a.value("colorSpace").toString();
    if (a.hasAttribute("pixelStorage")) image.planar = a.value("pixelStorage") != u"Normal";
    image.big_endian = a.value("byteOrder") == u"big";
    read_location(image, a.value("location").toString());
    if (a.hasAttribute("compression")) read_compression(image, a.value("compression").toString());
    if (a.hasAttribute("subblocks")) fail("compressed sub-blocks are not read");
    read_image_children(xml, image);
    if (xml.hasError()) fail("the header is damaged: " + xml.errorString());
    return image;
  }
  fail(xml.hasError() ? "the header is damaged: " + xml.errorString() : QString("the file holds no image"));
}

SampleType sample_type(const QString& format) {
  if (format == "UInt8") return SampleType::u8;
  if (format == "UInt16") return SampleType::u16;
  if (format == "UInt32") return SampleType::i32;  // offset by 2^31, as FITS stores it
  if (format == "Float32") return SampleType::f32;
  if (format == "Float64") return SampleType::f64;
  fail("samples of format " + format + " are not read");
}

QByteArray decompressed(const char* in, qint64 size, const Compression& c) {
  QByteArray out;
  try {
    out = QByteArray(qsizetype(c.uncompressed), Qt::Uninitialized);
  } catch (const std::bad_alloc&) {
    fail("not enough memory for the image");
  }
  bool ok = false;
  if (c.codec == "zlib") {
    uLongf length = uLongf(out.size());
    ok = uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(in),
                    uLong(size)) == Z_OK &&
         qint64(length) == c.uncompressed;
  } else if (c.codec == "zstd") {
    const size_t length = ZSTD_decompress(out.data(), size_t(out.size()), in, size_t(size));
    ok = !ZSTD_isError(length) && qint64(length) == c.uncompressed;
  } else if (size <= LZ4_MAX_INPUT_SIZE && c.uncompressed <= LZ4_MAX_INPUT_SIZE * qint64(255)) {
    ok = LZ4_decompress_safe(in, out.data(), int(size), int(std::min<qint64>(out.size(), INT_MAX))) ==
         c.uncompressed;
  }
  if (!ok) fail("the image's " + c.codec + " data is damaged");
  if (c.shuffle_item < 2) return out;
  // Byte shuffling stores the first bytes of all items, then the second bytes, and so on; bytes
  // beyond the last whole item follow as they are.
  QByteArray items(out.size(), Qt::Uninitialized);
  const qint64 n = out.size() / c.shuffle_item;
  const char* s = out.constData();
  for (int b = 0; b < c.shuffle_item; ++b, s += n)
    for (qint64 i = 0; i < n; ++i) items[qsizetype(i * c.shuffle_item + b)] = s[i];
  std::memcpy(items.data() + n * c.shuffle_item, out.constData() + n * c.shuffle_item,
              size_t(out.size() - n * c.shuffle_item));
  return items;
}

// The data for an image of `shown` channels (1 or 3) from the block of all its channels.
std::unique_ptr<PictureData> copied(const ImageElement& image, const char* block, SampleType type,
                                    int shown) {
  auto data = std::make_unique<PictureData>();
  data->type = type;
  data->width = int(image.width);
  data->height = int(image.height);
  data->channels = shown == 3 ? 4 : 1;
  data->allocate();
  const int bytes = sample_bytes(type);
  const qint64 pixels = image.width * image.height;
  const bool unsigned_32 = image.sample_format == "UInt32";
  with_sample_type(type, [&](auto sample) {
    using T = decltype(sample);
    const auto load = [&](qint64 index) {
      T v;
      std::memcpy(&v, block + index * bytes, sizeof v);
      if (image.big_endian) v = SampleAccess<T, true>::swapped(v);
      if constexpr (std::is_same_v<T, std::int32_t>) {
        if (unsigned_32) v = std::int32_t(std::uint32_t(v) ^ 0x80000000u);
      }
      return v;
    };
    T opaque{};
    if constexpr (std::is_floating_point_v<T>)
      opaque = T(1);
    else
      opaque = std::numeric_limits<T>::max();
    for (int y = 0; y < data->height; ++y) {
      unsigned char* row = data->row(y);
      for (qint64 x = 0; x < image.width; ++x) {
        const qint64 pixel = y * image.width + x;
        for (int c = 0; c < shown; ++c) {
          const qint64 index = image.planar ? c * pixels + pixel : pixel * image.channels + c;
          SampleAccess<T, false>::store(row, x * data->channels + c, load(index));
        }
        if (shown == 3) SampleAccess<T, false>::store(row, x * 4 + 3, opaque);
      }
    }
  });
  if (unsigned_32) data->bzero = 2147483648.0;
  return data;
}

// DATE-OBS and EXPTIME from the observation time properties, unless the keywords hold them.
void add_time_cards(const ImageElement& image, QStringList& cards) {
  const auto has = [&](const char* key) {
    return std::any_of(cards.begin(), cards.end(),
                       [&](const QString& c) { return c.left(8).trimmed() == key; });
  };
  const QDateTime start = QDateTime::fromString(image.start_time, Qt::ISODateWithMs);
  if (!start.isValid()) return;
  const QDateTime utc = start.toUTC();
  if (!has("DATE-OBS"))
    cards.push_back(
        card_of("DATE-OBS", "'" + utc.toString("yyyy-MM-ddTHH:mm:ss.zzz") + "'", "start of exposure"));
  const QDateTime end = QDateTime::fromString(image.end_time, Qt::ISODateWithMs);
  if (end.isValid() && end >= start && !has("EXPTIME") && !has("EXPOSURE"))
    cards.push_back(card_of("EXPTIME", QString::number(double(start.msecsTo(end)) / 1000, 'g', 12),
                            "exposure length [s]"));
}

}  // namespace

std::unique_ptr<PictureData> decode_xisf(const QByteArray& bytes) {
  const ImageElement image = read_header(bytes);
  const SampleType type = sample_type(image.sample_format);
  const bool rgb = image.colour_space == "RGB";
  if (rgb && image.channels < 3) fail("an RGB image needs three channels");
  if (image.colour_space != "Gray" && !rgb)
    fail("images in colour space " + image.colour_space + " are not read");
  const qint64 data_bytes = image.width * image.height * image.channels * sample_bytes(type);
  if (image.position < signature_bytes || image.size > bytes.size() - image.position)
    fail(QString("the file is cut short: its image needs %1 bytes, the file has %2")
             .arg(image.position + image.size)
             .arg(bytes.size()));
  if (image.compression && image.compression->uncompressed != data_bytes)
    fail("the image's compressed size does not fit its geometry");
  if (!image.compression && image.size < data_bytes)
    fail(QString("the image's data block holds %1 bytes, its geometry needs %2")
             .arg(image.size)
             .arg(data_bytes));

  std::unique_ptr<PictureData> data;
  const char* block = bytes.constData() + image.position;
  if (!image.compression && !rgb && type != SampleType::i32) {
    // Grey samples lie in the file as the picture uses them: the first channel's plane, or, stored
    // normally with more channels, every channel's sample of each pixel, of which the first is shown.
    data = std::make_unique<PictureData>();
    data->type = type;
    data->width = int(image.width);
    data->height = int(image.height);
    data->storage = bytes;
    data->offset = image.position;
    data->big_endian = image.big_endian;
    if (!image.planar && image.channels > 1) data = copied(image, block, type, 1);
  } else if (image.compression) {
    // Decompressed data takes memory of its own, from the budget of decoded pictures.
    const qint64 left = decoded_memory_budget() - decoded_memory_held();
    if (image.compression->uncompressed > left)
      fail(QString("the image needs %1 MB decompressed, more than the %2 MB left for decoded pictures")
               .arg(image.compression->uncompressed >> 20)
               .arg(std::max<qint64>(left, 0) >> 20));
    const QByteArray plain = decompressed(block, image.size, *image.compression);
    data = copied(image, plain.constData(), type, rgb ? 3 : 1);
  } else {
    data = copied(image, block, type, rgb ? 3 : 1);
  }
  data->fits.bitpix = type == SampleType::f32 ? -32 : type == SampleType::f64 ? -64 : sample_bytes(type) * 8;
  data->fits.cards = image.cards;
  add_time_cards(image, data->fits.cards);
  if (image.sample_format == "UInt32")
    data->fits.cards.push_back(card_of("BZERO", "2147483648", "unsigned 32-bit samples"));
  return data;
}

}  // namespace tovra
