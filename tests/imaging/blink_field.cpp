#include "blink_field.h"

#include <algorithm>
#include <cmath>

using tovra::PictureData;
using tovra::SampleAccess;
using tovra::SampleType;

namespace blink {

namespace {

// About a unit normal: twelve uniforms from a hash of the place, less six.
double noise_at(quint32 seed, int x, int y) {
  quint32 h = seed * 2654435761u ^ quint32(x) * 40503u ^ quint32(y) * 2246822519u;
  double sum = 0;
  for (int k = 0; k < 12; ++k) {
    h ^= h >> 15, h *= 2246822519u, h ^= h >> 13, h *= 3266489917u, h ^= h >> 16;
    sum += (h >> 8) / double(1 << 24);
  }
  return sum - 6;
}

}  // namespace

double field_value(const Field& field, int x, int y) {
  double v = field.sky + field.noise * noise_at(field.seed, x, y);
  for (const FieldStar& star : field.stars) {
    const double dx = x - star.centre.x(), dy = y - star.centre.y();
    v += star.peak * std::exp(-(dx * dx + dy * dy) / (2 * 1.5 * 1.5));
  }
  return v;
}

std::shared_ptr<PictureData> small_data(int width, int height, const std::vector<double>& values,
                                        Storage storage) {
  auto data = std::make_shared<PictureData>();
  data->width = width;
  data->height = height;
  data->type = storage == Storage::fits_i16   ? SampleType::i16
               : storage == Storage::fits_f32 ? SampleType::f32
                                              : SampleType::u16;
  data->channels = storage == Storage::u16_colour ? 4 : 1;
  if (storage == Storage::fits_i16) data->bzero = 32768;
  data->allocate();
  const bool fits = storage == Storage::fits_i16 || storage == Storage::fits_f32;
  data->big_endian = data->bottom_up = fits;
  const auto stored = [](double v) { return std::clamp(std::round(v), 0.0, 65535.0); };
  for (int y = 0; y < height; ++y) {
    unsigned char* row = data->row(y);
    for (int x = 0; x < width; ++x) {
      const double v = values[size_t(y) * width + x];
      switch (storage) {
        case Storage::u16:
          SampleAccess<quint16, false>::store(row, x, quint16(stored(v)));
          break;
        case Storage::fits_i16:
          SampleAccess<qint16, true>::store(row, x, qint16(stored(v) - 32768));
          break;
        case Storage::fits_f32:
          SampleAccess<float, true>::store(row, x, float(v));
          break;
        case Storage::u16_colour:
          for (int c = 0; c < 3; ++c)
            SampleAccess<quint16, false>::store(row, qint64(x) * 4 + c, quint16(stored(v * (c + 1))));
          SampleAccess<quint16, false>::store(row, qint64(x) * 4 + 3, 65535);
          break;
      }
    }
  }
  return data;
}

std::shared_ptr<PictureData> field_data(const Field& field, Storage storage) {
  std::vector<double> values(size_t(field.width) * field.height);
  for (int y = 0; y < field.height; ++y)
    for (int x = 0; x < field.width; ++x) values[size_t(y) * field.width + x] = field_value(field, x, y);
  return small_data(field.width, field.height, values, storage);
}

}  // namespace blink
