#pragma once
// The linear data behind an astronomical picture (a FITS image, a 16-bit PNG or TIFF): the
// samples as the file stores them, rows from the top, with what turns them into physical values.
// The picture's raster is only a stretched rendering of this data; cuts and exports work on it.

#include <QByteArray>
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace tovra {

// How one sample is stored, as the file stores it (FITS BITPIX 8, 16, 32, -32, -64; 16-bit PNG
// and TIFF are u16).
enum class SampleType { u8, i16, u16, i32, f32, f64 };

int sample_bytes(SampleType type);

// What a FITS file says about its image beyond the samples: the header cards to keep on export,
// the BITPIX it was stored with, and where the data now stands in the file's original image
// after cuts (in FITS pixels: columns from the left, rows from the bottom).
struct FitsHeader {
  QStringList cards;  // 80-character records, structural ones (SIMPLE, BITPIX, NAXISn, END...) left out
  int bitpix = 16;
  qint64 origin_x = 0;  // original FITS column of the data's left column, less one
  qint64 origin_y = 0;  // original FITS row of the data's bottom row, less one
  bool cut = false;
};

struct PictureData {
  SampleType type = SampleType::u16;
  int width = 0;
  int height = 0;
  int channels = 1;  // 1 (grey), or 4 (red, green, blue, alpha; alpha is not shown)
  double bzero = 0;  // physical value = stored value * bscale + bzero
  double bscale = 1;
  bool has_blank = false;  // integer FITS data: the stored value that marks a pixel with no data
  qint64 blank = 0;
  FitsHeader fits;                           // empty cards for PNG and TIFF
  std::unique_ptr<unsigned char[]> samples;  // width * height * channels samples, rows from the top

  // Allocates the samples (uninitialised) for the current type and size.
  void allocate();
  qint64 sample_count() const { return qint64(width) * height * channels; }
  qint64 row_bytes() const { return qint64(width) * channels * sample_bytes(type); }
  unsigned char* row(int y) { return samples.get() + y * row_bytes(); }
  const unsigned char* row(int y) const { return samples.get() + y * row_bytes(); }
  // The physical value of channel `c` of pixel (x, y), y from the top; NaN for a pixel with no data.
  double value(int x, int y, int c = 0) const;
};

// Calls `f` with a value of the C++ type that stores samples of `type`.
template <typename F>
decltype(auto) with_sample_type(SampleType type, F&& f) {
  switch (type) {
    case SampleType::u8:
      return f(std::uint8_t{});
    case SampleType::i16:
      return f(std::int16_t{});
    case SampleType::u16:
      return f(std::uint16_t{});
    case SampleType::i32:
      return f(std::int32_t{});
    case SampleType::f32:
      return f(float{});
    case SampleType::f64:
      break;
  }
  return f(double{});
}

// A new picture data of `area`'s size whose pixel (i, j) is `data`'s pixel (area.left + i,
// area.top + j); pixels outside `data` hold no data (NaN for floating point, else the least value
// of `data`, so they show black).  Keeps the header, recording the cut.  `area` must be non-empty
// and within the picture size limits.
std::unique_ptr<PictureData> cut_data(const PictureData& data, const QRect& area);

}  // namespace tovra
