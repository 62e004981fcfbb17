#pragma once
// A loaded picture: what kind of file it came from, its pixels as a raster, and the file's
// original bytes for the kinds that are saved in their own format while they are uncut.
// Every picture, whatever its kind, is held as a raster once loaded, so points, frames and
// cuts work the same on all of them.  FITS pictures and PNG or TIFF pictures of more than 8 bits
// a channel also hold their linear data; their raster is then a stretched rendering of it.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <memory>
#include <stdexcept>

#include "platform/picture_data.h"

namespace tovra {

enum class PictureKind { none, bitmap, icon, jpeg, emf, wmf, fits, png, tiff };

// A failure to load or decode a picture; the message names the file and the reason.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Picture {
 public:
  Picture() = default;
  Picture(PictureKind kind, QImage raster, QByteArray original = {});
  // A picture of linear data, shown through the automatic stretch computed from it.
  Picture(PictureKind kind, std::shared_ptr<const PictureData> data, QByteArray original = {});

  // Reads `path` into a picture of the kind its extension names.  Throws PictureError for an
  // extension with no picture kind, a file that cannot be read, or data that is not a valid
  // picture of its kind; nothing of the file is kept then.
  static Picture load_from_file(const QString& path);
  // Decodes `bytes` as a picture of `kind`; throws PictureError with the reason.
  static Picture from_bytes(PictureKind kind, QByteArray bytes);

  PictureKind kind() const { return kind_; }
  const QImage& raster() const { return raster_; }
  const QByteArray& original() const { return original_; }
  int width() const { return raster_.width(); }
  int height() const { return raster_.height(); }
  bool is_empty() const { return raster_.isNull(); }
  // The linear data behind the raster, or null for a picture that is only its raster.
  const PictureData* data() const { return data_.get(); }

  // Replaces the pixels by `raster`; the picture becomes a bitmap and forgets its original bytes,
  // since they no longer describe it.
  void assign_raster(QImage raster);

  // Cuts a picture that holds linear data: its data becomes the `area` of the former data
  // (pixels outside it hold no data and show black), the stretch is computed anew from the cut
  // and the raster redrawn.  The kind stays, so that the cut is saved in the file's own format;
  // the original bytes are forgotten.  Throws PictureError for an area beyond the size limits.
  void cut_data(const CutArea& area);
  void cut_data(const QRect& area) { cut_data(CutArea{area.x(), area.y(), area.width(), area.height()}); }

 private:
  PictureKind kind_ = PictureKind::none;
  QImage raster_;
  QByteArray original_;
  std::shared_ptr<const PictureData> data_;
};

// The kind of picture that a file name's extension names (compared without regard to case),
// or PictureKind::none for an extension that has no picture kind.
PictureKind picture_kind_for_path(const QString& path);

// The file extension that saves a picture of `kind` in its own format ("bmp" for a bitmap).
QString native_extension(PictureKind kind);

// The largest raster that any decoder will allocate: 2^28 pixels (1 GiB at 4 bytes a pixel) and
// 65,535 pixels a side.
constexpr qint64 max_picture_pixels = qint64(1) << 28;
constexpr int max_picture_side = 65535;

// Throws PictureError unless a raster of `width` x `height` is within those limits.  Decoders call
// it with the size a header announces, before they allocate any pixel memory.
void check_picture_size(qint64 width, qint64 height);

}  // namespace tovra
