#pragma once
// Synthetic 6000 x 4000 16-bit frames of one star field for the star benchmarks: Gaussian stars
// on a noisy sky, each frame showing the field drifted.

#include <QPointF>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "imaging/picture.h"

namespace sky_frames {

constexpr int width = 6000, height = 4000;

struct SkyStar {
  QPointF centre;
  double peak, sigma;
};

// The sky around the frames, wide enough for a quarter frame of drift each way.
inline std::vector<SkyStar> sky_catalogue() {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<SkyStar> stars;
  for (int i = 0; i < 7000; ++i)
    stars.push_back({{-1600 + unit(random) * 9200, -1100 + unit(random) * 6200},
                     std::min(100 / std::pow(1 - unit(random), 0.8) + 50, 200000.0),
                     1.1 + 0.6 * unit(random)});
  // The star marked on the reference, last.
  stars.push_back({{3012.4, 1987.7}, 5000, 1.4});
  return stars;
}

// A frame that shows the sky moved by `drift`: sky 1000, noise 10, stars cut flat at 65535.
inline tovra::Picture frame(const std::vector<SkyStar>& sky, QPointF drift, unsigned seed) {
  auto data = std::make_shared<tovra::PictureData>();
  data->type = tovra::SampleType::u16;
  data->width = width;
  data->height = height;
  data->allocate();
  std::mt19937 random(seed);
  std::normal_distribution<float> normal(1000, 10);
  std::vector<float> noise(1 << 16);
  for (float& n : noise) n = normal(random);
  quint32 state = seed * 2654435761u + 1;
  std::vector<float> row(width);
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<quint16*>(data->row(y));
    for (int x = 0; x < width; ++x) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      out[x] = quint16(noise[state & 0xffff] + 0.5f);
    }
  }
  for (const SkyStar& s : sky) {
    const QPointF c = s.centre + drift;
    const int reach = int(std::ceil(6 * s.sigma));
    if (c.x() < -reach || c.y() < -reach || c.x() > width + reach || c.y() > height + reach) continue;
    for (int y = std::max(0, int(c.y()) - reach); y <= std::min(height - 1, int(c.y()) + reach); ++y) {
      auto* out = reinterpret_cast<quint16*>(data->row(y));
      for (int x = std::max(0, int(c.x()) - reach); x <= std::min(width - 1, int(c.x()) + reach); ++x) {
        const double dx = x + 0.5 - c.x(), dy = y + 0.5 - c.y();
        const double v = out[x] + s.peak * std::exp(-(dx * dx + dy * dy) / (2 * s.sigma * s.sigma));
        out[x] = quint16(std::min(v, 65535.0));
      }
    }
  }
  return tovra::Picture(tovra::PictureKind::fits, std::move(data));
}

}  // namespace sky_frames
