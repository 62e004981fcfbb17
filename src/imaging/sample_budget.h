#pragma once
// The full-resolution samples of pictures decoded out of compressed files (JPEG, 8-bit PNG and
// TIFF), kept within a budget of memory.  While the set's pictures fit the budget they all stay
// decoded.  Once they would not (counting the pictures a load still has to bring), the samples
// are let go, all but a small cache of those used last, and decoded again from the file's bytes
// when something needs the full resolution (a zoomed view, a cut, star finding, the difference
// view).  A view below 1:1 is made from the samples averaged over blocks of pixels: from the
// samples while they are decoded, else decoded again straight into that reduction (JPEG), which
// never holds the whole picture.

#include <QImage>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>
#include <mutex>

namespace tovra {

// The budget in bytes: a quarter of the machine's physical memory unless set (0 sets it back).
qint64 picture_memory_budget();
void set_picture_memory_budget(qint64 bytes);
qint64 picture_memory_budget_setting();  // as set; 0 for the default
// The bytes of full samples decoded now, and of all such pictures were they all decoded.
qint64 picture_memory_held();
qint64 picture_memory_wanted();
// A load announces how many pictures it still brings, so that a set that will not fit lets go
// of its samples from its first pictures on, rather than once the budget is full.
void expect_pictures(int count);

// Makes a picture's samples anew.  `reduction` is 1 for the full samples, or 2, 4 or 8 for the
// samples reduced by blocks that large (box_reduced), asked only of a maker that reduces.
// Throws what the decoder throws.
using SampleMaker = std::function<QImage(int reduction)>;
// Decodes only the pixels of a rectangle of the picture, exactly as the full samples hold them.
using PartMaker = std::function<QImage(const QRect& part)>;

class ReleasableSamples {
 public:
  // `samples` decoded now, `make` to decode them again.
  ReleasableSamples(QImage samples, SampleMaker make);
  ~ReleasableSamples();
  ReleasableSamples(const ReleasableSamples&) = delete;
  ReleasableSamples& operator=(const ReleasableSamples&) = delete;

  QSize size() const { return size_; }
  QImage::Format format() const { return format_; }
  qint64 bytes() const { return bytes_; }
  // Stays the same when the samples are decoded again: display copies made from them stay valid.
  qint64 key() const { return key_; }
  // The full samples, decoded again when they were let go; they count as used last.
  QImage full();
  // A copy at least `size` large for showing the picture smaller: for samples whose maker reduces
  // (JPEG), the samples reduced by the largest blocks that still cover `size` (box_reduced): from
  // the samples while they are decoded, else decoded again into that reduction, the same pixels
  // either way; otherwise the full samples.  A reduced copy is not kept.
  QImage at_least(QSize size);
  bool decoded() const;
  // The pixels of `part`: copied from the samples while they are decoded, else decoded for that
  // part alone when a part maker was given, else from the full samples decoded again.
  QImage part(const QRect& part);
  void set_part_maker(PartMaker make_part) { make_part_ = std::move(make_part); }
  // The maker decodes reduced copies itself (see SampleMaker).
  void set_reduces(bool reduces) { reduces_ = reduces; }
  bool decodes_parts() const { return bool(make_part_); }
  // Lets the full samples go, unless another thread is decoding or reading them right now;
  // returns the bytes let go.
  qint64 release();
  // What the samples are made from, to make samples derived from them (a cut, a resampling).
  const SampleMaker& maker() const { return make_; }

 private:
  const QSize size_;
  const QImage::Format format_;
  const qint64 bytes_;
  const qint64 key_;
  SampleMaker make_;
  PartMaker make_part_;
  bool reduces_ = false;
  mutable std::mutex mutex_;
  QImage samples_;  // guarded by mutex_; null once let go
};

}  // namespace tovra
