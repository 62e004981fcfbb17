#pragma once
// A colour test picture for the loading benchmarks: a dark, slightly noisy sky with a scattering
// of bright pixels, the same for the same `seed`.

#include <QImage>
#include <algorithm>

inline QImage colour_star_field(int width, int height, quint32 seed) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int v = 20 + int(seed >> 28) + ((seed >> 8) % 997 == 0 ? 200 : 0);
      line[x] = qRgb(v, v, std::min(255, v + 5));
    }
  }
  return image;
}
