/*
 * Loads a picture into a raster: the extension picks the kind, the file is read whole, and that
 * kind's decoder makes a QImage of the bytes. A bitmap keeps just its pixels, while the other
 * kinds hold on to the file's bytes as well, until assign_raster replaces the raster and turns the
 * picture into a bitmap. Failures found here are thrown as PictureError.
 */
#include "platform/picture.h"

#include <QFile>
#include <QFileInfo>

#include "platform/picture_decoders.h"

namespace tovra {

Picture::Picture(PictureKind kind, QImage raster, QByteArray original)
    : kind_(kind), raster_(std::move(raster)), original_(std::move(original)) {}

PictureKind picture_kind_for_path(const QString& path) {
  // Only the text after the last dot counts, in either case: "m31.stack.JPG" gives "jpg".
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == "bmp") return PictureKind::bitmap;
  if (ext == "ico") return PictureKind::icon;
  if (ext == "jpg" || ext == "jpeg") return PictureKind::jpeg;
  if (ext == "emf") return PictureKind::emf;
  if (ext == "wmf") return PictureKind::wmf;
  return PictureKind::none;
}

QString native_extension(PictureKind kind) {
  switch (kind) {
    case PictureKind::icon: return "ico";
    case PictureKind::jpeg: return "jpg";
    case PictureKind::emf: return "emf";
    case PictureKind::wmf: return "wmf";
    // Bitmaps come here, and so does PictureKind::none.
    default: return "bmp";
  }
}

void check_picture_size(qint64 width, qint64 height) {
  // The sides are tested first, so the product is formed only from positive numbers within the
  // side limit.
  if (width <= 0 || height <= 0 || width > max_picture_side || height > max_picture_side ||
      width * height > max_picture_pixels)
    throw PictureError(QString("the picture's size %1 x %2 is beyond what can be shown (at most %3 pixels a side "
                               "and %4 million pixels)")
                           .arg(width)
                           .arg(height)
                           .arg(max_picture_side)
                           .arg(max_picture_pixels / 1000000)
                           .toStdString());
}

namespace {

QImage decode(PictureKind kind, const QByteArray& bytes) {
  switch (kind) {
    case PictureKind::bitmap: return decode_bitmap(bytes);
    case PictureKind::icon: return decode_icon(bytes);
    case PictureKind::jpeg: return decode_jpeg(bytes);
    case PictureKind::emf: return decode_emf(bytes);
    case PictureKind::wmf: return decode_wmf(bytes);
    case PictureKind::none: break;
  }
  // Reached when from_bytes is given PictureKind::none; load_from_file refuses that kind before
  // reading anything.
  throw PictureError("no picture kind");
}

QByteArray read_whole_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw PictureError(QString("Cannot open the image file %1: %2").arg(path, file.errorString()).toStdString());
  QByteArray bytes = file.readAll();
  // readAll returns whatever it got before a failure, so error() is what tells a cut-off read from
  // a whole one.
  if (file.error() != QFileDevice::NoError)
    throw PictureError(QString("Cannot read the image file %1: %2").arg(path, file.errorString()).toStdString());
  return bytes;
}

}  // namespace

Picture Picture::load_from_file(const QString& path) {
  const PictureKind kind = picture_kind_for_path(path);
  if (kind == PictureKind::none) {
    const QString ext = QFileInfo(path).suffix();
    throw PictureError(QString("Unknown picture file extension (.%1) in %2").arg(ext, path).toStdString());
  }
  QByteArray bytes = read_whole_file(path);
  try {
    return from_bytes(kind, std::move(bytes));
  } catch (const PictureError& e) {
    // The decoders get bytes without a path, so the path is added here; errors from
    // read_whole_file name it already and stay outside the try.
    throw PictureError(QString("%1 is not a valid picture: %2").arg(path, e.what()).toStdString());
  }
}

Picture Picture::from_bytes(PictureKind kind, QByteArray bytes) {
  QImage raster = decode(kind, bytes);
  // Bitmaps are saved from their pixels; the other kinds keep their bytes until they are cut.
  if (kind == PictureKind::bitmap) bytes.clear();
  return Picture(kind, std::move(raster), std::move(bytes));
}

void Picture::assign_raster(QImage raster) {
  raster_ = std::move(raster);
  kind_ = PictureKind::bitmap;
  // The old bytes no longer match the new pixels.
  original_.clear();
}

}  // namespace tovra
