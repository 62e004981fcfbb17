/*
 * Works on samples in their stored form: sizes and allocates them, reads one as a physical value,
 * and cuts a rectangle out into a new PictureData. The C++ type comes from with_sample_type, and
 * bscale and bzero are applied on reading, so a cut loses no precision. A cut copies the metadata,
 * allocates, fills with a black value if the area sticks out, then copies the overlapping rows.
 */
#include "platform/picture_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/picture.h"

namespace tovra {

int sample_bytes(SampleType type) {
  return with_sample_type(type, [](auto sample) { return int(sizeof(sample)); });
}

void PictureData::allocate() {
  check_picture_size(width, height);
  // The nothrow form gives null when memory runs out, so the caller gets a PictureError, not
  // std::bad_alloc.
  samples.reset(new (std::nothrow) unsigned char[size_t(sample_count()) * sample_bytes(type)]);
  if (!samples) throw PictureError("not enough memory for the picture's data");
}

double PictureData::value(int x, int y, int c) const {
  return with_sample_type(type, [&](auto sample) {
    using T = decltype(sample);
    const T stored = reinterpret_cast<const T*>(row(y))[qint64(x) * channels + c];
    if constexpr (std::is_integral_v<T>) {
      // Compared before scaling, since blank is a stored value.
      if (has_blank && qint64(stored) == blank) return std::numeric_limits<double>::quiet_NaN();
    }
    return double(stored) * bscale + bzero;
  });
}

namespace {

// The stored value that shows black in `data`: its blank value, NaN, or the stored value with
// the least physical value.
template <typename T>
T no_data_value(const PictureData& data) {
  if constexpr (std::is_floating_point_v<T>) {
    return std::numeric_limits<T>::quiet_NaN();
  } else {
    if (data.has_blank) return T(data.blank);
    const T* p = reinterpret_cast<const T*>(data.samples.get());
    const auto [lo, hi] = std::minmax_element(p, p + data.sample_count());
    if (lo == p + data.sample_count()) return T{};
    // A negative bscale reverses the order: with -1, stored 5 and 9 mean -5 and -9, so the
    // greatest is darkest.
    return data.bscale >= 0 ? *lo : *hi;
  }
}

template <typename T>
void fill(unsigned char* row, qint64 count, T value) {
  std::fill_n(reinterpret_cast<T*>(row), count, value);
}

}  // namespace

std::unique_ptr<PictureData> cut_data(const PictureData& data, const QRect& area) {
  auto cut = std::make_unique<PictureData>();
  cut->type = data.type;
  cut->width = area.width();
  cut->height = area.height();
  cut->channels = data.channels;
  cut->bzero = data.bzero;
  cut->bscale = data.bscale;
  cut->has_blank = data.has_blank;
  cut->blank = data.blank;
  cut->fits = data.fits;
  cut->fits.cut = true;
  cut->fits.origin_x += area.left();
  // FITS rows count from the bottom, so this adds the rows below the area: height 100, top 10 and
  // area height 30 add 60. Repeated cuts add up.
  cut->fits.origin_y += qint64(data.height) - (qint64(area.top()) + area.height());
  cut->allocate();

  const QRect inside = area & QRect(0, 0, data.width, data.height);
  const int bytes = sample_bytes(data.type) * data.channels;
  // The new samples are uninitialised. An area wholly inside is overwritten by the copy below;
  // otherwise the whole cut is filled first.
  if (inside != area) {
    with_sample_type(data.type, [&](auto sample) {
      using T = decltype(sample);
      const T blank = no_data_value<T>(data);
      for (int y = 0; y < cut->height; ++y) fill<T>(cut->row(y), qint64(cut->width) * cut->channels, blank);
    });
  }
  if (inside.isEmpty()) return cut;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    std::memcpy(cut->row(y - area.top()) + qint64(inside.left() - area.left()) * bytes,
                data.row(y) + qint64(inside.left()) * bytes, size_t(inside.width()) * bytes);
  return cut;
}

}  // namespace tovra
