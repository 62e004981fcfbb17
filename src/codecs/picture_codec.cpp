#include "codecs/picture_codec.h"

#include <QFile>
#include <QFileInfo>

#include "codecs/deep_images.h"
#include "codecs/fits_codec.h"
#include "codecs/jpeg_decoder.h"
#include "codecs/metafile/metafile_decoders.h"
#include "codecs/raster/raster_decoders.h"
#include "imaging/huge_pages.h"

namespace tovra {

PictureKind picture_kind_for_path(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == "bmp") return PictureKind::bitmap;
  if (ext == "ico") return PictureKind::icon;
  if (ext == "jpg" || ext == "jpeg") return PictureKind::jpeg;
  if (ext == "emf") return PictureKind::emf;
  if (ext == "wmf") return PictureKind::wmf;
  if (ext == "fits" || ext == "fit" || ext == "fts") return PictureKind::fits;
  if (ext == "png") return PictureKind::png;
  if (ext == "tif" || ext == "tiff") return PictureKind::tiff;
  return PictureKind::none;
}

QString native_extension(PictureKind kind) {
  switch (kind) {
    case PictureKind::icon:
      return "ico";
    case PictureKind::jpeg:
      return "jpg";
    case PictureKind::emf:
      return "emf";
    case PictureKind::wmf:
      return "wmf";
    case PictureKind::fits:
      return "fits";
    case PictureKind::png:
      return "png";
    case PictureKind::tiff:
      return "tif";
    default:
      return "bmp";
  }
}

namespace {

QImage decode(PictureKind kind, const QByteArray& bytes) {
  switch (kind) {
    case PictureKind::fits:
    case PictureKind::png:
    case PictureKind::tiff:
      break;  // see decode_deep
    case PictureKind::bitmap:
      return decode_bitmap(bytes);
    case PictureKind::icon:
      return decode_icon(bytes);
    case PictureKind::jpeg:
      return decode_jpeg(bytes);
    case PictureKind::emf:
      return decode_emf(bytes);
    case PictureKind::wmf:
      return decode_wmf(bytes);
    case PictureKind::none:
      break;
  }
  throw PictureError("no picture kind");
}

QByteArray read_whole_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw PictureError(
        QString("Cannot open the image file %1: %2").arg(path, file.errorString()).toStdString());
  const auto fail = [&] {
    throw PictureError(
        QString("Cannot read the image file %1: %2").arg(path, file.errorString()).toStdString());
  };
  // A regular file is read in one piece into memory given huge pages; anything else as it comes.
  const qint64 size = file.size();
  if (file.isSequential() || size <= 0) {
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) fail();
    return bytes;
  }
  QByteArray bytes;
  try {
    bytes = QByteArray(qsizetype(size), Qt::Uninitialized);
  } catch (const std::bad_alloc&) {
    throw PictureError(QString("Not enough memory to read the image file %1").arg(path).toStdString());
  }
  advise_huge_pages(bytes.data(), bytes.size());
  qint64 done = 0;
  while (done < size) {
    const qint64 got = file.read(bytes.data() + done, size - done);
    if (got < 0) fail();
    if (got == 0) break;  // the file became shorter while it was read
    done += got;
  }
  bytes.truncate(qsizetype(done));
  return bytes;
}

}  // namespace

Picture load_picture(const QString& path) {
  const PictureKind kind = picture_kind_for_path(path);
  if (kind == PictureKind::none) {
    const QString ext = QFileInfo(path).suffix();
    throw PictureError(QString("Unknown picture file extension (.%1) in %2").arg(ext, path).toStdString());
  }
  QByteArray bytes = read_whole_file(path);
  try {
    return decode_picture(kind, std::move(bytes));
  } catch (const PictureError& e) {
    throw PictureError(QString("%1 is not a valid picture: %2").arg(path, e.what()).toStdString());
  }
}

Picture decode_picture(PictureKind kind, QByteArray bytes) {
  if (kind == PictureKind::fits) {
    std::shared_ptr<const PictureData> data = decode_fits(bytes);
    return Picture(kind, std::move(data), std::move(bytes));
  }
  if (kind == PictureKind::png || kind == PictureKind::tiff) {
    QImage image = decode_as_stored(bytes, kind == PictureKind::png ? "png" : "tiff");
    if (std::shared_ptr<const PictureData> data = data_from_deep_image(image))
      return Picture(kind, std::move(data), std::move(bytes));
    return Picture(kind, to_shown_format(std::move(image)), std::move(bytes));
  }
  QImage raster = decode(kind, bytes);
  // Bitmaps are saved from their pixels; the other kinds keep their bytes until they are cut.
  if (kind == PictureKind::bitmap) bytes.clear();
  return Picture(kind, std::move(raster), std::move(bytes));
}

}  // namespace tovra
