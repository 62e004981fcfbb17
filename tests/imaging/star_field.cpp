#include "star_field.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

std::shared_ptr<tovra::PictureData> render_frame(const SkyFrame& frame) {
  auto data = std::make_shared<tovra::PictureData>();
  data->type = tovra::SampleType::u16;
  data->width = frame.area.width();
  data->height = frame.area.height();
  data->allocate();
  std::vector<double> light(size_t(data->width) * data->height, frame.sky);
  std::mt19937 random(frame.seed);
  std::normal_distribution<double> noise(0, frame.noise);
  for (double& v : light) v += noise(random);
  for (const FieldStar& s : frame.stars) {
    const QPointF c = s.centre - QPointF(frame.area.topLeft());
    const int reach = int(std::ceil(6 * s.sigma));
    for (int y = std::max(0, int(c.y()) - reach); y <= std::min(data->height - 1, int(c.y()) + reach); ++y)
      for (int x = std::max(0, int(c.x()) - reach); x <= std::min(data->width - 1, int(c.x()) + reach); ++x) {
        const double dx = x + 0.5 - c.x(), dy = y + 0.5 - c.y();
        light[size_t(y) * data->width + x] +=
            s.peak * std::exp(-(dx * dx + dy * dy) / (2 * s.sigma * s.sigma));
      }
  }
  for (QPoint p : frame.hot_pixels) light[size_t(p.y()) * data->width + p.x()] = 65535;
  for (int y = 0; y < data->height; ++y) {
    auto* row = reinterpret_cast<quint16*>(data->row(y));
    for (int x = 0; x < data->width; ++x)
      row[x] = quint16(std::clamp(std::lround(light[size_t(y) * data->width + x]), 0L, 65535L));
  }
  return data;
}

std::vector<FieldStar> random_stars(const QRectF& area, int count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<FieldStar> stars;
  for (int i = 0; i < count; ++i) {
    const QPointF at(area.left() + unit(random) * area.width(), area.top() + unit(random) * area.height());
    // Many faint stars and few bright ones, as in the sky.
    const double peak = std::min(100 / std::pow(1 - unit(random), 0.8) + 50, 200000.0);
    stars.push_back({at, peak, 1.1 + 0.5 * unit(random)});
  }
  return stars;
}

namespace {

template <typename T, bool BigEndian = false>
void store(tovra::PictureData& data, int x, int y, int c, T value) {
  tovra::SampleAccess<T, BigEndian>::store(data.row(y), qint64(x) * data.channels + c, value);
}

}  // namespace

std::shared_ptr<tovra::PictureData> stored_as(const tovra::PictureData& data, Storage storage) {
  using tovra::SampleType;
  auto out = std::make_shared<tovra::PictureData>();
  out->width = data.width;
  out->height = data.height;
  const SampleType types[] = {SampleType::u16, SampleType::i16, SampleType::f32, SampleType::i32,
                              SampleType::u16};
  out->type = types[int(storage)];
  out->channels = storage == Storage::colour_u16 ? 4 : 1;
  out->allocate();
  if (storage == Storage::fits_i16) out->big_endian = out->bottom_up = true, out->bzero = 32768;
  if (storage == Storage::i32_with_blank) out->has_blank = true, out->blank = 70000;
  for (int y = 0; y < data.height; ++y)
    for (int x = 0; x < data.width; ++x) {
      const double v = data.value(x, y);
      const bool gap = x >= gap_left && x < gap_right;
      switch (storage) {
        case Storage::u16:
          store<quint16>(*out, x, y, 0, quint16(v));
          break;
        case Storage::fits_i16:
          store<qint16, true>(*out, x, y, 0, qint16(v - 32768));
          break;
        case Storage::f32_with_gap:
          store<float>(*out, x, y, 0, gap ? std::numeric_limits<float>::quiet_NaN() : float(v));
          break;
        case Storage::i32_with_blank:
          store<qint32>(*out, x, y, 0, gap ? 70000 : qint32(v));
          break;
        case Storage::colour_u16:
          for (int c = 0; c < 3; ++c) store<quint16>(*out, x, y, c, quint16(v / (c + 1)));
          store<quint16>(*out, x, y, 3, 65535);
          break;
      }
    }
  return out;
}
