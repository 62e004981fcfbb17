#include "codecs/raw_codec.h"

#include <libraw/libraw.h>

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <ctime>

#include "imaging/picture_limits.h"

namespace tovra {

namespace {

void check(int status) {
  if (status != LIBRAW_SUCCESS) throw PictureError(std::string("camera raw: ") + libraw_strerror(status));
}

QString card(const char* keyword, const QString& value, const char* comment) {
  return (QString(keyword).leftJustified(8) + "= " + value).leftJustified(30) + " / " + comment;
}

QString quoted(QString text) {
  return "'" + text.replace('\'', "''").leftJustified(8) + "'";
}

// What the file says about the exposure, as FITS header cards.
QStringList metadata_cards(const LibRaw& raw) {
  QStringList cards;
  const auto& other = raw.imgdata.other;
  if (other.timestamp > 0) {
    // LibRaw made the time stamp from the camera's local date and time through mktime; localtime
    // gives those fields back.
    std::tm fields{};
    const std::time_t stamp = other.timestamp;
    if (localtime_r(&stamp, &fields)) {
      const QString text =
          QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", fields.tm_year + 1900, fields.tm_mon + 1,
                            fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
      cards << card("DATE-OBS", quoted(text), "start of exposure, camera clock");
    }
  }
  if (other.shutter > 0 && std::isfinite(other.shutter))
    cards << card("EXPTIME", QString::number(double(other.shutter), 'g', 9), "exposure length [s]");
  const QString camera =
      QString("%1 %2")
          .arg(QString::fromLatin1(raw.imgdata.idata.make), QString::fromLatin1(raw.imgdata.idata.model))
          .simplified();
  if (!camera.isEmpty()) cards << card("INSTRUME", quoted(camera.left(60)), "camera");
  if (other.iso_speed > 0 && std::isfinite(other.iso_speed))
    cards << card("ISOSPEED", QString::number(double(other.iso_speed), 'g', 6), "ISO speed");
  return cards;
}

// The Bayer pattern of the visible area, or nullopt for a sensor of another kind.
std::optional<ColourMosaic> bayer_pattern(LibRaw& raw) {
  const auto& idata = raw.imgdata.idata;
  if (idata.filters < 1000 || idata.colors != 3 || raw.imgdata.rawdata.raw_image == nullptr ||
      raw.get_internal_data_pointer()->internal_output_params.fuji_width)
    return std::nullopt;
  ColourMosaic mosaic;
  // LibRaw numbers a second green 3.
  const auto colour = [&](int row, int col) {
    return std::uint8_t(raw.COLOR(row, col) == 3 ? 1 : raw.COLOR(row, col));
  };
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) mosaic.colours[size_t(2 * y + x)] = colour(y, x);
  // The filters word can describe patterns of up to 2 x 8 pixels; only a 2 x 2 Bayer pattern is kept.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (colour(y, x) != mosaic.colour_at(x, y)) return std::nullopt;
  if (!ColourMosaic::from_name(mosaic.name())) return std::nullopt;
  return mosaic;
}

// The camera's white balance, green 1; none when the file gives none.
std::array<float, 3> white_balance(const LibRaw& raw) {
  const auto& color = raw.imgdata.color;
  const float* mul = color.cam_mul[0] > 0 && color.cam_mul[1] > 0 ? color.cam_mul : color.pre_mul;
  std::array<float, 3> gains{1, 1, 1};
  if (!(mul[0] > 0 && mul[1] > 0 && mul[2] > 0)) return gains;
  for (int c = 0; c < 3; ++c) gains[size_t(c)] = std::clamp(mul[c] / mul[1], 0.1f, 10.0f);
  return gains;
}

std::unique_ptr<PictureData> mosaic_data(LibRaw& raw, const ColourMosaic& pattern) {
  const auto& sizes = raw.imgdata.sizes;
  const auto& color = raw.imgdata.color;
  auto data = std::make_unique<PictureData>();
  data->type = SampleType::u16;
  data->width = sizes.width;
  data->height = sizes.height;
  data->allocate();
  data->mosaic = pattern;
  data->mosaic->gains = white_balance(raw);
  if (sizes.top_margin + sizes.height > sizes.raw_height ||
      sizes.left_margin + sizes.width > sizes.raw_width || sizes.raw_pitch < sizes.raw_width * 2u)
    throw PictureError("camera raw: the visible area lies beyond the sensor's data");
  // The black level of each site: an overall level, one for each colour, and a repeating block.
  const unsigned block_rows = color.cblack[4], block_cols = color.cblack[5];
  const bool block = block_rows > 0 && block_cols > 0 && block_rows * block_cols <= LIBRAW_CBLACK_SIZE - 6;
  const ushort* raw_image = raw.imgdata.rawdata.raw_image;
  for (int y = 0; y < data->height; ++y) {
    const ushort* in = raw_image + size_t(y + sizes.top_margin) * (sizes.raw_pitch / 2) + sizes.left_margin;
    auto* out = reinterpret_cast<quint16*>(data->row(y));
    unsigned black[2];
    for (int x = 0; x < 2; ++x) black[x] = color.black + color.cblack[raw.COLOR(y, x)];
    if (!block) {
      for (int x = 0; x < data->width; ++x) {
        const unsigned v = in[x], b = black[x & 1];
        out[x] = quint16(v > b ? v - b : 0);
      }
      continue;
    }
    for (int x = 0; x < data->width; ++x) {
      const unsigned b =
          black[x & 1] + color.cblack[6 + (unsigned(y) % block_rows) * block_cols + unsigned(x) % block_cols];
      out[x] = quint16(in[x] > b ? in[x] - b : 0);
    }
  }
  return data;
}

// Red, green and blue interpolated by LibRaw, linear, 16 bits, in the camera's white balance.
std::unique_ptr<PictureData> processed_data(LibRaw& raw) {
  auto& params = raw.imgdata.params;
  params.output_bps = 16;
  params.gamm[0] = params.gamm[1] = 1;
  params.no_auto_bright = 1;
  params.use_camera_wb = 1;
  params.user_qual = 0;
  params.output_color = 1;
  check(raw.dcraw_process());
  int status = 0;
  libraw_processed_image_t* image = raw.dcraw_make_mem_image(&status);
  check(status);
  const std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> owner(
      image, [](libraw_processed_image_t* p) { LibRaw::dcraw_clear_mem(p); });
  if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 16 || (image->colors != 1 && image->colors != 3) ||
      qint64(image->data_size) < qint64(image->width) * image->height * image->colors * 2)
    throw PictureError("camera raw: LibRaw gave no 16-bit image");
  auto data = std::make_unique<PictureData>();
  data->type = SampleType::u16;
  data->width = image->width;
  data->height = image->height;
  data->channels = image->colors == 1 ? 1 : 4;
  data->allocate();
  const auto* in = reinterpret_cast<const quint16*>(image->data);
  for (int y = 0; y < data->height; ++y) {
    auto* out = reinterpret_cast<quint16*>(data->row(y));
    for (int x = 0; x < data->width; ++x, in += image->colors) {
      if (data->channels == 1) {
        out[x] = in[0];
        continue;
      }
      for (int c = 0; c < 3; ++c) out[4 * x + c] = in[c];
      out[4 * x + 3] = 0xffff;
    }
  }
  return data;
}

}  // namespace

std::unique_ptr<PictureData> decode_raw(const QByteArray& bytes) {
  auto raw = std::make_unique<LibRaw>();
  // LibRaw reports a file that ends early on the standard error and goes on; the picture is
  // refused or shown as far as it goes, without the message.
  raw->set_dataerror_handler([](void*, const char*, const int) {}, nullptr);
  // No more memory for the sensor's data than a picture within the size limits needs.
  raw->imgdata.params.max_raw_memory_mb = 1024;
  check(raw->open_buffer(const_cast<char*>(bytes.constData()), size_t(bytes.size())));
  check_picture_size(raw->imgdata.sizes.width, raw->imgdata.sizes.height);
  check_picture_size(raw->imgdata.sizes.raw_width, raw->imgdata.sizes.raw_height);
  // No camera stores a pixel in less than half a bit: a header that announces more pixels than
  // that belongs to a damaged file, whose decoding would only fill memory.
  if (qint64(raw->imgdata.sizes.raw_width) * raw->imgdata.sizes.raw_height > qint64(bytes.size()) * 16)
    throw PictureError(QString("camera raw: the file's %1 bytes cannot hold the %2 x %3 pixels it announces")
                           .arg(bytes.size())
                           .arg(raw->imgdata.sizes.raw_width)
                           .arg(raw->imgdata.sizes.raw_height)
                           .toStdString());
  check(raw->unpack());
  const std::optional<ColourMosaic> pattern = bayer_pattern(*raw);
  std::unique_ptr<PictureData> data = pattern ? mosaic_data(*raw, *pattern) : processed_data(*raw);
  data->fits.bitpix = 16;
  data->fits.cards = metadata_cards(*raw);
  return data;
}

}  // namespace tovra
