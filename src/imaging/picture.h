#pragma once
// A loaded picture: what kind of file it came from, its samples, and the file's original bytes
// for the kinds that are saved in their own format while they are uncut.
//
// A picture keeps its samples at the file's own depth and nothing that can be made from them on
// demand.  An 8-bit picture holds them as a raster of one byte a pixel for grey, three for colour
// and four with transparency.  FITS pictures and PNG or TIFF pictures of more than 8 bits a
// channel hold their linear data (a FITS image in place in the file's bytes); the 8-bit rendering
// of such data through the automatic stretch is made when asked for and never kept, and copies
// for the display are rendered from the data at the size shown.  Points, frames and cuts work the
// same on every kind.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "imaging/picture_data.h"
#include "imaging/picture_limits.h"
#include "imaging/sample_budget.h"
#include "imaging/stretch.h"

namespace tovra {

// Camera raw files and XISF images hold linear data and are saved as FITS.
enum class PictureKind { none, bitmap, icon, jpeg, emf, wmf, fits, png, tiff, raw, xisf };

// A picture key for something made from pictures or keys (`tag` tells what is made): the same for
// the same three values, and never the key of another picture.
qint64 derived_key(int tag, qint64 a, qint64 b);

class Picture {
 public:
  Picture() = default;
  // A picture of 8-bit samples, held as they are given.
  Picture(PictureKind kind, QImage samples, QByteArray original = {});
  // A picture of linear data, shown through the automatic stretch computed from it.
  Picture(PictureKind kind, std::shared_ptr<const PictureData> data, QByteArray original = {});

  PictureKind kind() const { return kind_; }
  // The file's bytes; while they are a view of a mapped file they are valid as long as the
  // picture (or a copy of it) lives.
  const QByteArray& original() const { return original_; }
  int width() const { return size().width(); }
  int height() const { return size().height(); }
  QSize size() const {
    if (data_) return {data_->width, data_->height};
    return releasable_ ? releasable_->size() : samples_.size();
  }
  bool is_empty() const {
    if (data_) return data_->sample_count() == 0;
    return releasable_ ? releasable_->size().isEmpty() : samples_.isNull();
  }
  // The linear data behind the picture, or null for an 8-bit picture.
  const PictureData* data() const { return data_.get(); }

  // The pixels as an 8-bit raster: an 8-bit picture's own samples (shared, not copied), or the
  // stretched rendering of linear data (Grayscale8 for grey, RGB888 for colour), made anew on
  // every call.
  QImage raster() const;
  // The pixels scaled smoothly to `size`, in a format that paints without conversion (RGB32, or
  // premultiplied ARGB32 with transparency).  Scaling down makes no full-size copy on the way.
  // Linear data scaled down is reduced to `size` once and the reduction kept for a while (a few
  // dozen canvas-sized copies at most, for all pictures together), so that showing it through
  // another stretch touches only the display's pixels.
  QImage scaled(QSize size) const;
  // Tells the pixels apart: differs between pictures and changes with every change of the pixels,
  // so that a copy made for the display is never taken for another picture's.
  qint64 key() const;
  // The bytes of memory the picture holds: its samples, its data, and original bytes read into
  // memory (bytes that are a view of a mapped file are not counted: they stay in the file's pages).
  qint64 held_bytes() const;

  // Replaces the pixels by `raster`; the picture becomes a bitmap and forgets its original bytes,
  // since they no longer describe it.
  void assign_raster(QImage raster);
  // Replaces the pixels by `make(raster())` as assign_raster does, unless that is null (then
  // returns false and nothing changes).  A picture whose samples may be let go keeps that: its
  // new samples are made again the same way from the samples decoded again.
  bool derive_raster(const std::function<QImage(const QImage&)>& make);

  // Lets the 8-bit samples be let go when the pictures' memory exceeds its budget, and made
  // again by `make` when they are needed (see sample_budget.h).  For a picture decoded out of a
  // compressed file; `make` keeps what it decodes from alive.
  void make_releasable(SampleMaker make);
  // The same for a maker that also decodes reduced copies (for showing the picture smaller) and
  // parts alone (for a zoomed view).
  void make_releasable(SampleMaker make, PartMaker make_part);
  // Names an 8-bit picture's samples whatever stretch they are shown through, without decoding
  // them again (0 for linear data); and whether they are grey.
  qint64 samples_key() const;
  bool grey_samples() const;
  // Whether the full samples are in memory now (always, unless they may be let go).
  bool samples_decoded() const { return !releasable_ || releasable_->decoded(); }
  // The raster's pixels of `part`; a picture whose samples were let go decodes that part alone
  // where its file allows (JPEG), so that a zoomed view needs no whole frame.
  QImage raster_part(const QRect& part) const;

  // Cuts a picture that holds linear data: its data becomes the `area` of the former data
  // (pixels outside it hold no data and show black), and the stretch is computed anew from the
  // cut when it is first shown.  The kind stays, so that the cut is saved in the file's own
  // format; the original bytes are forgotten.  Throws PictureError for an area beyond the size
  // limits.
  void cut_data(const CutArea& area);
  void cut_data(const QRect& area) { cut_data(CutArea{area.x(), area.y(), area.width(), area.height()}); }
  // Replaces the linear data by `data` made from it (resampled into another grid), as cut_data
  // does: the kind stays, the stretch is computed anew when first shown, the original bytes are
  // forgotten.
  void replace_data(std::shared_ptr<const PictureData> data);

  // The samples a stretch works on: the linear data, or for an 8-bit picture of a photograph
  // (bitmap, JPEG, PNG, TIFF) its raster's samples seen as data of one byte a channel (values 0
  // to 255); null for icons and metafiles.
  // For a picture whose samples may be let go, it only describes them (type, size, channels) and
  // holds no samples: read them through stretch_samples.
  const PictureData* stretch_data() const;
  // The stretch data with its samples, held as long as the pointer lives; for a picture whose
  // samples were let go, decoded again.  Null where stretch_data is.
  std::shared_ptr<const PictureData> stretch_samples() const;
  // The automatic stretch and the sky of the stretch data (stored values), measured once.
  const StretchMeasures& stretch_measures() const;
  // The stretch the picture is shown through (stored values): for linear data the automatic one
  // or the one given to shown_through; for an 8-bit picture the one given to shown_through, or
  // else black at 0 and white at 255, which shows the samples as they are.  Only for a picture
  // with stretch data.
  const Stretch& stretch() const;
  // This picture shown through `stretch` (in stored values) instead of its own.  `stretch_key`
  // names the stretch: the copy's key is the same for one picture and one stretch key, so that
  // display copies made through it are found again, and differs from every other picture's.
  // A picture without stretch data is returned as it is.
  Picture shown_through(const Stretch& stretch, qint64 stretch_key) const;
  // A picture of linear data shown through the fixed `stretch`, known by `key` (a derived_key),
  // for pictures made from others, such as the difference of two.
  Picture(PictureKind kind, std::shared_ptr<const PictureData> data, const Stretch& stretch, qint64 key);

  // Keeps `owner` alive with the picture: the memory that its original bytes and data view (a
  // mapped file).  Dropped once neither views it any more.
  void keep(std::shared_ptr<const void> owner) { owner_ = std::move(owner); }
  // For data used in place in a mapped file: `release` gives the file's pages back to the file
  // cache, from where they are read again when next touched, so that a set of hundreds of frames
  // does not hold every frame it has once read.  Dropped with the file's bytes.
  void set_page_release(std::function<void()> release) { release_pages_ = std::move(release); }
  // Gives the pages of the data's file back to the file cache (nothing for data of its own).
  void release_pages() const {
    if (release_pages_) release_pages_();
  }

 private:
  PictureKind kind_ = PictureKind::none;
  QImage samples_;
  // In place of samples_ for a picture whose samples may be let go; shared by its copies.
  std::shared_ptr<ReleasableSamples> releasable_;
  QByteArray original_;
  std::shared_ptr<const PictureData> data_;
  std::function<void()> release_pages_;
  // What is measured of the stretch data, shared by the copies of the picture: for linear data
  // when the picture is made, for a cut or an 8-bit picture when first needed (aligning a set
  // then costs no pass over its data).
  struct Measured;
  std::shared_ptr<Measured> measured_;
  // The stretch given to shown_through; none for the automatic one.
  std::optional<Stretch> given_;
  qint64 data_key_ = 0;
  // Names the data itself, the same for the copies shown through another stretch, so that the
  // data reduced to a display size is shared by them.
  qint64 source_key_ = 0;
  std::shared_ptr<const void> owner_;

  // The full-size rendering of a colour mosaic's data, debayered.
  QImage debayered_raster() const;
};

}  // namespace tovra
