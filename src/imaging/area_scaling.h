#pragma once
// Smooth scaling down by averaging, fed one source row at a time, so that a large picture can be
// shown small without a full-size 32-bit copy of it ever being made.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <vector>

namespace tovra {

// The layouts of 8-bit samples that the scaler reads.
enum class SampleLayout {
  grey,  // one byte a pixel
  rgb,   // red, green, blue
  bgrx,  // an RGB32 pixel as it lies in memory on a little-endian machine
};

// Each target pixel is the mean of the source pixels that fall in its box (source pixel x goes to
// target column x * target width / source width, and likewise for rows).
class AreaScaler {
 public:
  // `target` must be no larger than `source` on either side, and neither may be empty.
  AreaScaler(QSize source, QSize target, SampleLayout layout);
  // Adds the next source row, rows from the top.
  void add_row(const uchar* samples);
  // The scaled picture as RGB32, once every source row has been added.
  QImage result();

 private:
  void flush();

  QSize source_, target_;
  SampleLayout layout_;
  int channels_;                // channels summed: 1 or 3
  int step_;                    // bytes from one source pixel to the next
  std::vector<int> count_;      // source columns of each target column (a run, left to right)
  std::vector<uint64_t> sums_;  // per target column and channel, over the rows of the band
  QImage result_;
  int next_row_ = 0;
  int band_ = 0;  // target row being summed
  int band_rows_ = 0;
};

// Reduction by whole blocks, fed one source row at a time, so that it can be made while a picture
// is decoded, without the whole picture ever in memory: each pixel of the result is the mean,
// rounded, of a block of `reduction` x `reduction` source pixels (fewer along the right and
// bottom edges).  The same rows give the same result however they were obtained.
class BoxReducer {
 public:
  // `channels` is 1 (grey samples, a Grayscale8 result) or 3 (RGB, an RGB888 result); `reduction`
  // at least 1.  The result is box_reduced_size(source, reduction).
  BoxReducer(QSize source, int reduction, int channels);
  // Adds the next source row, rows from the top.
  void add_row(const uchar* samples);
  // The reduction, once every source row has been added; null when its memory cannot be had.
  QImage result();

 private:
  void flush();

  QSize source_;
  int reduction_;
  int channels_;
  std::vector<int> count_;      // source columns of each result column
  std::vector<uint32_t> sums_;  // per result column and channel, over the rows of the band
  QImage result_;
  int next_row_ = 0;
  int band_rows_ = 0;
};

// The size of a reduction by blocks of `reduction` pixels: every block that holds a pixel.
QSize box_reduced_size(QSize size, int reduction);
// `samples` (Grayscale8 or RGB888; other formats are taken as RGB888) reduced by blocks.
QImage box_reduced(const QImage& samples, int reduction);

// `image` scaled smoothly to `size`, in a format that paints without conversion: RGB32, or
// premultiplied ARGB32 for a picture with transparency.  Grey, RGB888 and RGB32 pictures scaled
// down go through AreaScaler; anything else through Qt's smooth scaling.
QImage smooth_scaled(const QImage& image, QSize size);

}  // namespace tovra
