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

#include "imaging/picture_data.h"
#include "imaging/picture_limits.h"

namespace tovra {

enum class PictureKind { none, bitmap, icon, jpeg, emf, wmf, fits, png, tiff };

class Picture {
 public:
  Picture() = default;
  Picture(PictureKind kind, QImage raster, QByteArray original = {});
  // A picture of linear data, shown through the automatic stretch computed from it.
  Picture(PictureKind kind, std::shared_ptr<const PictureData> data, QByteArray original = {});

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

}  // namespace tovra
