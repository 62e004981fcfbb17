#include "imaging/picture.h"

#include "imaging/stretch.h"

namespace tovra {

Picture::Picture(PictureKind kind, QImage raster, QByteArray original)
    : kind_(kind), raster_(std::move(raster)), original_(std::move(original)) {}

Picture::Picture(PictureKind kind, std::shared_ptr<const PictureData> data, QByteArray original)
    : kind_(kind),
      raster_(render_stretched(*data, auto_stretch(*data))),
      original_(std::move(original)),
      data_(std::move(data)) {}

void Picture::assign_raster(QImage raster) {
  raster_ = std::move(raster);
  kind_ = PictureKind::bitmap;
  original_.clear();
  data_.reset();
}

void Picture::cut_data(const CutArea& area) {
  if (!data_) throw PictureError("the picture holds no data to cut");
  std::shared_ptr<const PictureData> cut = tovra::cut_data(*data_, area);
  raster_ = render_stretched(*cut, auto_stretch(*cut));
  data_ = std::move(cut);
  original_.clear();
}

}  // namespace tovra
