#include "codecs/picture_writer.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSaveFile>

#include "codecs/deep_images.h"

namespace tovra {

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason) {
  throw FileWriteError(QString("Cannot write %1: %2").arg(path, reason).toStdString());
}

// The bytes of the file: the original ones of an uncut JPEG image, icon, metafile, FITS, PNG or
// TIFF; the data of a cut FITS, 16-bit PNG or TIFF picture in its own format; else BMP.
QByteArray file_bytes(const Picture& picture, const QString& path) {
  if (picture.kind() != PictureKind::bitmap && !picture.original().isEmpty()) return picture.original();
  if (picture.data()) {
    try {
      return encode_picture_data(picture.kind(), *picture.data());
    } catch (const PictureError& e) {
      fail(path, e.what());
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "bmp");
  if (!writer.write(picture.raster())) fail(path, writer.errorString());
  return bytes;
}

}  // namespace

std::optional<QString> write_whole(QIODevice& device, const QByteArray& bytes) {
  for (qint64 done = 0; done < bytes.size();) {
    const qint64 written = device.write(bytes.constData() + done, bytes.size() - done);
    if (written < 0) return device.errorString();
    if (written == 0) return QString("the device takes no more bytes");
    done += written;
  }
  return std::nullopt;
}

void save_picture(const Picture& picture, const QString& path) {
  const QByteArray bytes = file_bytes(picture, path);
  // Unbuffered, so that a short write (a full disk) shows in write()'s count: a buffered
  // QSaveFile loses the error of its final flush and commits a truncated file.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) fail(path, file.errorString());
  if (const std::optional<QString> reason = write_whole(file, bytes)) fail(path, *reason);
  if (!file.commit()) fail(path, file.errorString());
}

}  // namespace tovra
