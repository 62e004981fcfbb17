/*
 * Converts between Qt images of more than 8 bits a channel and 16-bit sample data, and encodes
 * picture data as file bytes. Both directions copy rows unchanged between matching layouts, one
 * channel as Grayscale16 and four as RGBA64, so other layouts are converted or refused before the
 * copy.
 */
#include "codecs/deep_images.h"

#include <QBuffer>
#include <QImageWriter>
#include <cstring>

#include "codecs/fits_codec.h"

namespace tovra {

namespace {

bool is_deep(QImage::Format format) {
  switch (format) {
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
      return true;
    default:
      return false;
  }
}

QImage deep_image_from_data(const PictureData& data) {
  if (data.type != SampleType::u16 || (data.channels != 1 && data.channels != 4))
    throw PictureError("only 16-bit grey or colour data is written as PNG or TIFF");
  QImage image(data.width, data.height,
               data.channels == 1 ? QImage::Format_Grayscale16 : QImage::Format_RGBA64);
  if (image.isNull()) throw PictureError("not enough memory for the picture");
  // Copied row by row because QImage pads its scan lines to a multiple of 4 bytes: a grey row 3
  // pixels wide has 6 bytes of samples in an 8-byte line.
  for (int y = 0; y < data.height; ++y) std::memcpy(image.scanLine(y), data.row(y), size_t(data.row_bytes()));
  return image;
}

}  // namespace

std::unique_ptr<PictureData> data_from_deep_image(const QImage& source) {
  if (!is_deep(source.format())) return nullptr;
  const bool grey = source.format() == QImage::Format_Grayscale16;
  // Premultiplied formats have their alpha divided out here, and an opaque source such as RGBX64
  // still gives four channels.
  const QImage image = grey ? source : source.convertToFormat(QImage::Format_RGBA64);
  auto data = std::make_unique<PictureData>();
  data->type = SampleType::u16;
  data->width = image.width();
  data->height = image.height();
  data->channels = grey ? 1 : 4;
  data->allocate();
  for (int y = 0; y < data->height; ++y)
    std::memcpy(data->row(y), image.constScanLine(y), size_t(data->row_bytes()));
  return data;
}

QByteArray encode_picture_data(PictureKind kind, const PictureData& data) {
  // Camera raw and XISF data is written as FITS too; of the remaining kinds, all but TIFF become
  // PNG.
  if (kind == PictureKind::fits || kind == PictureKind::raw || kind == PictureKind::xisf)
    return encode_fits(data);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, kind == PictureKind::tiff ? "tiff" : "png");
  if (!writer.write(deep_image_from_data(data))) throw PictureError(writer.errorString().toStdString());
  return bytes;
}

}  // namespace tovra
