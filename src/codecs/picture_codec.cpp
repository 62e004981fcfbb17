#include "codecs/picture_codec.h"

#include <QFileInfo>

#include "codecs/decoded_memory.h"
#include "codecs/deep_images.h"
#include "codecs/file_bytes.h"
#include "codecs/fits_codec.h"
#include "codecs/jpeg_decoder.h"
#include "codecs/jpeg_part_decoder.h"
#include "codecs/metafile/metafile_decoders.h"
#include "codecs/raster/raster_decoders.h"
#include "codecs/raw_codec.h"
#include "codecs/xisf_codec.h"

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
  static const QStringList raw_extensions{"cr2", "cr3", "nef", "arw", "raf", "orf", "rw2", "pef", "dng"};
  if (raw_extensions.contains(ext)) return PictureKind::raw;
  if (ext == "xisf") return PictureKind::xisf;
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
    case PictureKind::raw:
    case PictureKind::xisf:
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
    case PictureKind::raw:
    case PictureKind::xisf:
      break;  // see decode_picture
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

// Pictures of 8-bit samples decoded out of a compressed file may let their samples go when the
// set's pictures exceed their memory budget: they are decoded again from the file's bytes, which
// the mapping keeps (in the file cache, not in the program's memory).  Each decoding hands the
// pages it read back to the file cache, as the load does, so that a night of hundreds of frames
// does not keep every file's pages mapped in the program once each was shown.
void make_releasable(Picture& picture, PictureKind kind, const FileBytes& file) {
  if (picture.data() || picture.original().isEmpty()) return;
  const QByteArray bytes = picture.original();
  const auto read = [file](auto&& decode) {
    QImage decoded = decode();
    file.release_pages();
    return decoded;
  };
  if (kind == PictureKind::jpeg) {
    picture.make_releasable(
        [bytes, read](int reduction) {
          return read(
              [&] { return reduction > 1 ? decode_jpeg_reduced(bytes, reduction) : decode_jpeg(bytes); });
        },
        [bytes, read](const QRect& part) { return read([&] { return decode_jpeg_part(bytes, part); }); });
  } else if (kind == PictureKind::png || kind == PictureKind::tiff) {
    const char* format = kind == PictureKind::png ? "png" : "tiff";
    picture.make_releasable([bytes, read, format](int) {
      return read([&] { return to_stored_format(decode_as_stored(bytes, format)); });
    });
  }
}

}  // namespace

Picture load_picture(const QString& path) {
  const PictureKind kind = picture_kind_for_path(path);
  if (kind == PictureKind::none) {
    const QString ext = QFileInfo(path).suffix();
    throw PictureError(QString("Unknown picture file extension (.%1) in %2").arg(ext, path).toStdString());
  }
  const FileBytes file = read_file_bytes(path);
  Picture picture;
  try {
    picture = decode_picture(kind, file.bytes);
  } catch (const PictureError& e) {
    throw PictureError(QString("%1 is not a valid picture: %2").arg(path, e.what()).toStdString());
  }
  make_releasable(picture, kind, file);
  // Data decoded into memory of its own (a tile-compressed FITS image) counts against the budget
  // of decoded pictures for as long as the picture holds it.
  std::shared_ptr<const void> reservation;
  if (const PictureData* data = picture.data(); data && !data->storage.isEmpty() &&
                                                !file.holds(data->storage.constData()) &&
                                                data->storage.constData() != file.bytes.constData())
    reservation = reserve_decoded_memory(data->storage.size(), path);
  if (!file.mapping) {
    if (reservation) picture.keep(std::move(reservation));
    return picture;
  }
  // Data used in place keeps its pages; bytes kept only for saving the file again go back to the
  // file cache until then.
  const bool in_place = picture.data() && file.holds(picture.data()->storage.constData());
  if (!in_place) file.release_pages();
  if (in_place) picture.set_page_release([file] { file.release_pages(); });
  if (in_place || !picture.original().isEmpty()) {
    if (reservation)
      picture.keep(std::make_shared<std::pair<std::shared_ptr<const void>, std::shared_ptr<const void>>>(
          file.mapping, std::move(reservation)));
    else
      picture.keep(file.mapping);
  } else if (reservation) {
    picture.keep(std::move(reservation));
  }
  return picture;
}

Picture decode_picture(PictureKind kind, QByteArray bytes) {
  if (kind == PictureKind::fits) {
    std::shared_ptr<const PictureData> data = decode_fits(bytes);
    return Picture(kind, std::move(data), std::move(bytes));
  }
  // Raw and XISF pictures keep no original bytes: they are saved as FITS, cut or not.  An XISF
  // image stored uncompressed is used in place in the file's bytes.
  if (kind == PictureKind::raw) return Picture(kind, std::shared_ptr<const PictureData>(decode_raw(bytes)));
  if (kind == PictureKind::xisf) return Picture(kind, std::shared_ptr<const PictureData>(decode_xisf(bytes)));
  if (kind == PictureKind::png || kind == PictureKind::tiff) {
    QImage image = decode_as_stored(bytes, kind == PictureKind::png ? "png" : "tiff");
    if (std::shared_ptr<const PictureData> data = data_from_deep_image(image))
      return Picture(kind, std::move(data), std::move(bytes));
    return Picture(kind, to_stored_format(std::move(image)), std::move(bytes));
  }
  QImage raster = decode(kind, bytes);
  // Bitmaps are saved from their pixels; the other kinds keep their bytes until they are cut.
  if (kind == PictureKind::bitmap) bytes.clear();
  return Picture(kind, std::move(raster), std::move(bytes));
}

}  // namespace tovra
