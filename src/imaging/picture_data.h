#pragma once
// The linear data behind an astronomical picture (a FITS image, a 16-bit PNG or TIFF): the
// samples as the file stores them, rows from the top, with what turns them into physical values.
// The picture's raster is only a stretched rendering of this data; cuts and exports work on it.

#include <QByteArray>
#include <QRect>
#include <QStringList>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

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
  // Set once the data was resampled into another picture's grid (turned, scaled or moved by part
  // of a pixel): the original image's FITS pixel of each FITS pixel (x, y) of the data before the
  // origin above is added, original = (m11 x + m12 y + dx, m21 x + m22 y + dy), pixels counted
  // from 1, rows from the bottom.
  struct Placement {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  };
  std::optional<Placement> resampled;
};

// The colour filters of a one-shot-colour sensor over grey data (a Bayer mosaic): each pixel holds
// what came through its own filter, and the picture is shown and measured debayered.
struct ColourMosaic {
  // The colour (0 red, 1 green, 2 blue) of pixels (0, 0), (1, 0), (0, 1) and (1, 1), rows from the
  // top; the pattern repeats every two pixels both ways.
  std::array<std::uint8_t, 4> colours{0, 1, 1, 2};
  // Factors that balance the colours for the display (a camera's white balance); 1 when unknown.
  std::array<float, 3> gains{1, 1, 1};

  int colour_at(qint64 x, qint64 y) const { return colours[size_t(((y & 1) << 1) | (x & 1))]; }
  // The pattern of the same sensor seen from pixel (dx, dy): an odd step changes it.
  ColourMosaic shifted(qint64 dx, qint64 dy) const;
  // The pattern by its four letters ("RGGB"), and back; nullopt for any other text.
  QString name() const;
  static std::optional<ColourMosaic> from_name(const QString& name);
  bool operator==(const ColourMosaic&) const = default;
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
  FitsHeader fits;                     // empty cards for PNG and TIFF
  std::optional<ColourMosaic> mosaic;  // grey data behind colour filters (channels 1)

  // The samples, width * height * channels of them, interleaved by pixel.  A FITS image is used
  // in place in the file's own bytes: big-endian, bottom row first, from `offset`.  A cut that
  // shares its source's samples keeps the source's distance from one stored row to the next.
  QByteArray storage;
  qint64 offset = 0;
  qint64 stride = 0;  // bytes from one stored row to the next; 0 for rows stored end to end
  bool big_endian = false;
  bool bottom_up = false;

  // Gives the data storage of its own (uninitialised, native byte order, top row first) for the
  // current type and size.
  void allocate();
  qint64 sample_count() const { return qint64(width) * height * channels; }
  qint64 row_bytes() const { return qint64(width) * channels * sample_bytes(type); }
  qint64 row_stride() const { return stride ? stride : row_bytes(); }
  // The stored samples of row `y`, counted from the top.
  const unsigned char* row(int y) const {
    return reinterpret_cast<const unsigned char*>(storage.constData()) + offset +
           (bottom_up ? height - 1 - y : y) * row_stride();
  }
  unsigned char* row(int y) {
    return reinterpret_cast<unsigned char*>(storage.data()) + offset +
           (bottom_up ? height - 1 - y : y) * row_stride();
  }
  // The physical value of channel `c` of pixel (x, y), y from the top; NaN for a pixel with no data.
  double value(int x, int y, int c = 0) const;
};

// Reads and writes samples of type T stored in native or big-endian byte order.
template <typename T, bool BigEndian>
struct SampleAccess {
  using type = T;
  static T load(const unsigned char* row, qint64 i) {
    T v;
    std::memcpy(&v, row + i * qint64(sizeof(T)), sizeof(T));
    if constexpr (BigEndian) v = swapped(v);
    return v;
  }
  static void store(unsigned char* row, qint64 i, T v) {
    if constexpr (BigEndian) v = swapped(v);
    std::memcpy(row + i * qint64(sizeof(T)), &v, sizeof(T));
  }
  static T swapped(T v) {
    if constexpr (sizeof(T) == 1) {
      return v;
    } else if constexpr (sizeof(T) == 2) {
      return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<std::uint16_t>(v)));
    } else if constexpr (sizeof(T) == 4) {
      return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<std::uint32_t>(v)));
    } else {
      return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<std::uint64_t>(v)));
    }
  }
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

// Calls `f` with the SampleAccess for `data`'s sample type and byte order.
template <typename F>
decltype(auto) with_samples(const PictureData& data, F&& f) {
  return with_sample_type(data.type, [&](auto sample) -> decltype(auto) {
    using T = decltype(sample);
    if (data.big_endian) return f(SampleAccess<T, true>{});
    return f(SampleAccess<T, false>{});
  });
}

// A rectangle of picture pixels by its left and top edges and its size, in 64 bits: the cut
// around a point far outside its picture lies near the ends of the integer range, where QRect's
// own arithmetic overflows.
struct CutArea {
  qint64 left = 0, top = 0, width = 0, height = 0;
};

// A new picture data of `area`'s size whose pixel (i, j) is `data`'s pixel (area.left + i,
// area.top + j); pixels outside `data` hold no data (NaN for floating point, else the least value
// of `data`, so they show black).  Keeps the header, recording the cut.  Throws PictureError for
// an area beyond the picture size limits.  A cut that lies inside `data` and keeps at least half
// of it shares `data`'s samples instead of copying them (fresh memory costs more than the samples
// it would spare).
std::unique_ptr<PictureData> cut_data(const PictureData& data, const CutArea& area);

}  // namespace tovra
