#include "codecs/fits_worker_reply.h"

#include <QString>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imaging/picture_limits.h"

namespace tovra {

namespace {

constexpr char magic[8] = {'T', 'V', 'R', 'F', 'I', 'T', 'S', '1'};
constexpr qint64 card_bytes = 80;

// The fixed start of a reply; a multiple of 8 bytes, as the cards are, so that the samples after
// them stand at an address fit for any sample type.
struct ReplyHeader {
  char magic[8];
  qint64 text_bytes;
  qint64 sample_bytes;
  qint32 refused;
  qint32 type;
  qint32 width, height, channels;
  qint32 bitpix;
  qint32 has_blank;
  qint32 big_endian;
  qint64 blank;
  double bzero, bscale;
};
static_assert(sizeof(ReplyHeader) == fits_reply_header_bytes);

// Far more cards and message than any header holds, and the largest picture's samples.
constexpr qint64 most_text = qint64(1) << 26, most_samples = max_picture_pixels * 8;

bool write_all(const void* bytes, qint64 size, std::FILE* out) {
  return size == 0 || std::fwrite(bytes, size_t(size), 1, out) == 1;
}

[[noreturn]] void damaged_reply(const char* what) {
  throw PictureError(QString("the FITS file's compressed image could not be read: its decoder's reply %1")
                         .arg(what)
                         .toStdString());
}

}  // namespace

bool write_fits_reply(const PictureData& data, std::FILE* out) {
  ReplyHeader header{};
  std::memcpy(header.magic, magic, sizeof magic);
  header.text_bytes = card_bytes * data.fits.cards.size();
  header.sample_bytes = data.row_bytes() * data.height;
  header.type = qint32(data.type);
  header.width = data.width;
  header.height = data.height;
  header.channels = data.channels;
  header.bitpix = data.fits.bitpix;
  header.has_blank = data.has_blank;
  header.big_endian = data.big_endian;
  header.blank = data.blank;
  header.bzero = data.bzero;
  header.bscale = data.bscale;
  bool ok = write_all(&header, sizeof header, out);
  for (const QString& card : data.fits.cards) {
    char text[card_bytes] = {};
    const QByteArray latin = card.toLatin1();
    std::memcpy(text, latin.constData(), size_t(std::min<qint64>(latin.size(), card_bytes)));
    ok = ok && write_all(text, card_bytes, out);
  }
  for (int y = 0; y < data.height && ok; ++y) ok = write_all(data.row(y), data.row_bytes(), out);
  return ok && std::fflush(out) == 0;
}

void write_fits_refusal(const std::string& message, std::FILE* out) {
  ReplyHeader header{};
  std::memcpy(header.magic, magic, sizeof magic);
  header.refused = 1;
  header.text_bytes = qint64(message.size());
  write_all(&header, sizeof header, out);
  write_all(message.data(), header.text_bytes, out);
  std::fflush(out);
}

qint64 fits_reply_size(const char* bytes) {
  ReplyHeader header;
  std::memcpy(&header, bytes, sizeof header);
  if (std::memcmp(header.magic, magic, sizeof magic) != 0 || header.text_bytes < 0 ||
      header.text_bytes > most_text || header.sample_bytes < 0 || header.sample_bytes > most_samples)
    return -1;
  return qint64(sizeof header) + header.text_bytes + header.sample_bytes;
}

std::unique_ptr<PictureData> read_fits_reply(const QByteArray& reply) {
  ReplyHeader header;
  if (reply.size() < qsizetype(sizeof header)) damaged_reply("is cut short");
  std::memcpy(&header, reply.constData(), sizeof header);
  const qint64 text_start = sizeof header, rest = reply.size() - text_start;
  if (std::memcmp(header.magic, magic, sizeof magic) != 0 || header.text_bytes < 0 ||
      header.sample_bytes < 0 || header.text_bytes > rest || header.sample_bytes != rest - header.text_bytes)
    damaged_reply("is damaged");
  if (header.refused)
    throw PictureError(std::string(reply.constData() + text_start, size_t(header.text_bytes)));
  if (header.type < 0 || header.type > qint32(SampleType::f64) || header.channels != 1 ||
      header.text_bytes % card_bytes != 0 || !std::isfinite(header.bzero) || !std::isfinite(header.bscale) ||
      header.bscale == 0)
    damaged_reply("is damaged");
  check_picture_size(header.width, header.height);
  auto data = std::make_unique<PictureData>();
  data->type = SampleType(header.type);
  data->width = header.width;
  data->height = header.height;
  if (header.sample_bytes != data->row_bytes() * data->height ||
      sample_bytes(data->type) * 8 != std::abs(header.bitpix))
    damaged_reply("holds another number of samples");
  data->fits.bitpix = header.bitpix;
  data->has_blank = header.has_blank != 0;
  data->blank = header.blank;
  data->big_endian = header.big_endian != 0;
  data->bzero = header.bzero;
  data->bscale = header.bscale;
  for (qint64 at = text_start; at < text_start + header.text_bytes; at += card_bytes) {
    const char* card = reply.constData() + at;
    data->fits.cards.push_back(QString::fromLatin1(card, qsizetype(strnlen(card, card_bytes))));
  }
  data->storage = reply;
  data->offset = text_start + header.text_bytes;
  return data;
}

}  // namespace tovra
