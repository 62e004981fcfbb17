/*
 * Cuts and reads stored samples in whatever type, byte order and row order they have: with_samples
 * picks the accessor and row() hides the direction and spacing of the rows. A cut first takes over
 * its source's description, then goes one of two ways. A large cut inside the source points into
 * the same storage through a new offset and stride; any other gets storage of its own, filled with
 * a no-data value where the area sticks out and then overwritten by the overlap.
 */
#include "imaging/picture_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imaging/huge_pages.h"
#include "imaging/picture_limits.h"

namespace tovra {

int sample_bytes(SampleType type) {
  return with_sample_type(type, [](auto sample) { return int(sizeof(sample)); });
}

// Type, size and channels must be set before the call, and the layout fields only after it, since
// they are reset here.
void PictureData::allocate() {
  check_picture_size(width, height);
  offset = stride = 0;
  big_endian = bottom_up = false;
  try {
    storage = QByteArray(qsizetype(sample_count() * sample_bytes(type)), Qt::Uninitialized);
    advise_huge_pages(storage.data(), storage.size());
  } catch (const std::bad_alloc&) {
    throw PictureError("not enough memory for the picture's data");
  }
}

ColourMosaic ColourMosaic::shifted(qint64 dx, qint64 dy) const {
  ColourMosaic moved = *this;
  // The mask in colour_at also works for negative steps (-1 & 1 is 1). RGGB seen from (1, 0) reads
  // colours 1, 0, 2, 1, which is GRBG; the gains stay as they were.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) moved.colours[size_t(2 * y + x)] = std::uint8_t(colour_at(x + dx, y + dy));
  return moved;
}

QString ColourMosaic::name() const {
  QString text;
  for (const std::uint8_t c : colours) text += QChar("RGB"[c]);
  return text;
}

std::optional<ColourMosaic> ColourMosaic::from_name(const QString& name) {
  const QString letters = name.trimmed().toUpper();
  for (const char* pattern : {"RGGB", "BGGR", "GRBG", "GBRG"}) {
    if (letters != QLatin1String(pattern)) continue;
    ColourMosaic mosaic;
    for (int i = 0; i < 4; ++i) mosaic.colours[size_t(i)] = std::uint8_t(QString("RGB").indexOf(letters[i]));
    return mosaic;
  }
  return std::nullopt;
}

double PictureData::value(int x, int y, int c) const {
  return with_samples(*this, [&](auto access) {
    using T = typename decltype(access)::type;
    const T stored = access.load(row(y), qint64(x) * channels + c);
    if constexpr (std::is_integral_v<T>) {
      // The blank marks a stored value, so it is compared before scaling.
      if (has_blank && qint64(stored) == blank) return std::numeric_limits<double>::quiet_NaN();
    }
    return double(stored) * bscale + bzero;
  });
}

namespace {

// The stored value that shows black in `data`: its blank value, NaN, or the stored value with
// the least physical value.
template <typename Access>
typename Access::type no_data_value(const PictureData& data) {
  using T = typename Access::type;
  if constexpr (std::is_floating_point_v<T>) {
    return std::numeric_limits<T>::quiet_NaN();
  } else {
    if (data.has_blank) return T(data.blank);
    T lo = std::numeric_limits<T>::max(), hi = std::numeric_limits<T>::min();
    for (int y = 0; y < data.height; ++y) {
      const unsigned char* row = data.row(y);
      for (qint64 i = 0; i < qint64(data.width) * data.channels; ++i) {
        const T v = Access::load(row, i);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    // With a negative bscale the largest stored value has the least physical one: at bscale -1,
    // stored 0 to 100 gives 100.
    return data.bscale >= 0 ? lo : hi;
  }
}

}  // namespace

std::unique_ptr<PictureData> cut_data(const PictureData& data, const CutArea& area) {
  check_picture_size(area.width, area.height);
  auto cut = std::make_unique<PictureData>();
  cut->type = data.type;
  cut->width = int(area.width);
  cut->height = int(area.height);
  cut->channels = data.channels;
  cut->bzero = data.bzero;
  cut->bscale = data.bscale;
  cut->has_blank = data.has_blank;
  cut->blank = data.blank;
  cut->fits = data.fits;
  cut->fits.cut = true;
  if (data.mosaic) cut->mosaic = data.mosaic->shifted(area.left, area.top);
  cut->fits.origin_x += area.left;
  // Origins add up over repeated cuts. Rows count from the bottom here: of 100 rows, a cut with
  // top 10 and height 30 leaves 60 below it.
  cut->fits.origin_y += qint64(data.height) - (area.top + area.height);

  // The part of the area inside the data, in the data's pixels; every sum stays far inside 64 bits.
  const qint64 x0 = std::max<qint64>(area.left, 0), y0 = std::max<qint64>(area.top, 0);
  const qint64 x1 = std::min<qint64>(area.left + area.width, data.width);
  const qint64 y1 = std::min<qint64>(area.top + area.height, data.height);
  const bool covered = x0 == area.left && y0 == area.top && x1 - x0 == area.width && y1 - y0 == area.height;
  const int bytes = sample_bytes(data.type) * data.channels;
  if (covered && 2 * area.width * area.height >= qint64(data.width) * data.height) {
    cut->storage = data.storage;
    cut->big_endian = data.big_endian;
    cut->bottom_up = data.bottom_up;
    cut->stride = data.row_stride();
    // Stored rows start at the bottom when bottom_up is set: in the same example the cut begins at
    // stored row 60, and its row(0) lands on stored row 89, which is the source's row 10.
    const qint64 first_stored_row = data.bottom_up ? qint64(data.height) - area.top - area.height : area.top;
    cut->offset = data.offset + first_stored_row * cut->stride + area.left * bytes;
    return cut;
  }
  cut->allocate();
  // This must follow allocate, which sets native order.
  cut->big_endian = data.big_endian;  // rows are copied as they are stored
  if (!covered) {
    with_samples(data, [&](auto access) {
      using Access = decltype(access);
      const auto blank = no_data_value<Access>(data);
      for (int y = 0; y < cut->height; ++y)
        for (qint64 i = 0; i < qint64(cut->width) * cut->channels; ++i) Access::store(cut->row(y), i, blank);
    });
  }
  // An area wholly outside keeps just the fill; going on could turn a negative width into a huge
  // memcpy size.
  if (x0 >= x1 || y0 >= y1) return cut;
  for (qint64 y = y0; y < y1; ++y)
    std::memcpy(cut->row(int(y - area.top)) + (x0 - area.left) * bytes, data.row(int(y)) + x0 * bytes,
                size_t(x1 - x0) * bytes);
  return cut;
}

}  // namespace tovra
