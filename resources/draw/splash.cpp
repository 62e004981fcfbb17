// The title picture: a star field with a faint nebula, the program's title and a credit line.

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "drawing.h"

namespace draw {

namespace {

constexpr int width = 520, height = 420;

// A floating-point RGB picture that light is added to.
struct Sky {
  std::vector<std::array<float, 3>> light = std::vector<std::array<float, 3>>(width * height);
  void add(int x, int y, float r, float g, float b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    auto& p = light[y * width + x];
    p[0] += r, p[1] += g, p[2] += b;
  }
};

// Smooth value noise on a grid of `cell` pixels, summed over octaves: the texture of the nebula.
class Noise {
 public:
  explicit Noise(Random& random) {
    for (auto& v : values_) v = float(random.uniform());
  }
  float at(double x, double y) const {
    float sum = 0, scale = 1, total = 0;
    for (int octave = 0; octave < 5; ++octave, x *= 2, y *= 2, scale *= 0.5f) {
      sum += scale * smooth(x, y);
      total += scale;
    }
    return sum / total;
  }

 private:
  static constexpr int n = 64;
  std::array<float, n * n> values_{};
  float value(int x, int y) const { return values_[((y % n + n) % n) * n + (x % n + n) % n]; }
  float smooth(double x, double y) const {
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const double fx = x - ix, fy = y - iy;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = value(ix, iy) + sx * (value(ix + 1, iy) - value(ix, iy));
    const double bottom = value(ix, iy + 1) + sx * (value(ix + 1, iy + 1) - value(ix, iy + 1));
    return float(top + sy * (bottom - top));
  }
};

void add_nebula(Sky& sky, Random& random) {
  const Noise noise(random);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A diffuse band across the lower right, brighter near its middle.
      const double u = (x - 360.0) / 170.0, v = (y - 300.0 + 0.35 * (x - 360.0)) / 70.0;
      const double band = std::exp(-(u * u + v * v));
      const double texture = std::pow(noise.at(x / 48.0, y / 48.0), 2.2);
      const double red = band * texture * 0.7, blue = band * noise.at(x / 40.0 + 7, y / 40.0) * 0.16;
      sky.add(x, y, float(red * 0.75 + blue * 0.25), float(red * 0.18 + blue * 0.45),
              float(red * 0.3 + blue));
    }
  }
}

// A star of total light `flux` at a sub-pixel position, with a wide faint halo for the bright ones.
void add_star(Sky& sky, double cx, double cy, double flux, const std::array<float, 3>& colour) {
  const double sigma = 0.65, halo_sigma = 2.6, halo = flux > 3 ? 0.04 : 0.0;
  const int reach = halo > 0 ? 10 : 3;
  for (int y = int(cy) - reach; y <= int(cy) + reach; ++y) {
    for (int x = int(cx) - reach; x <= int(cx) + reach; ++x) {
      const double d2 = (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy);
      const double core = std::exp(-d2 / (2 * sigma * sigma)) / (2 * M_PI * sigma * sigma);
      const double wide =
          std::exp(-d2 / (2 * halo_sigma * halo_sigma)) / (2 * M_PI * halo_sigma * halo_sigma);
      const double l = flux * ((1 - halo) * core + halo * wide);
      sky.add(x, y, float(l * colour[0]), float(l * colour[1]), float(l * colour[2]));
    }
  }
}

// Star colours from bluish white to pale orange.
std::array<float, 3> star_colour(double t) {
  return {float(0.8 + 0.25 * t), float(0.88 + 0.05 * t), float(1.1 - 0.35 * t)};
}

void add_stars(Sky& sky, Random& random) {
  for (int i = 0; i < 1800; ++i) {
    // Faint stars are far more numerous than bright ones.
    const double magnitude = std::log10(1 + random.uniform() * (std::pow(10.0, 0.38 * 7) - 1)) / 0.38;
    const double flux = 24.0 * std::pow(10.0, -0.4 * magnitude);
    add_star(sky, random.uniform(0, width), random.uniform(0, height), flux, star_colour(random.uniform()));
  }
}

QImage to_image(const Sky& sky) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto& p = sky.light[y * width + x];
      // A soft shoulder keeps bright stars from clipping into flat discs.
      const auto tone = [](float v) { return int(255 * (1 - std::exp(-1.3 * std::max(v, 0.0f)))); };
      const float floor = 0.012f * (1 - float(y) / height);  // a hint of sky glow at the top
      picture.setPixel(x, y, qRgb(tone(p[0] + floor * 0.5f), tone(p[1] + floor * 0.6f), tone(p[2] + floor)));
    }
  }
  return picture;
}

// A thin red reticle around one star, the program's own cursor at work.
void draw_reticle(QPainter& painter, QPointF centre) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(centre);
  painter.setPen(QPen(QColor(0xe0, 0x20, 0x20, 210), 1.6));
  for (int i = 0; i < 4; ++i) {
    painter.drawLine(QPointF(0, -20), QPointF(0, -12));
    painter.rotate(90);
  }
  painter.setPen(QPen(QColor(0xc0, 0x18, 0x18, 220), 1.2, Qt::DashLine));
  painter.drawEllipse(QPointF(0, 0), 9, 9);
  painter.restore();
}

void draw_text(QImage& picture) {
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::Antialiasing);

  QFont title("P052");
  title.setStyleHint(QFont::Serif);
  title.setPixelSize(46);
  title.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  painter.setFont(title);
  const QRect title_box(0, 130, width, 60);
  painter.setPen(QColor(0x10, 0x18, 0x30));
  painter.drawText(title_box.translated(1, 2), Qt::AlignCenter, "Tovra Comparator");
  painter.setPen(QColor(0xf0, 0xf0, 0xf6));
  painter.drawText(title_box, Qt::AlignCenter, "Tovra Comparator");

  painter.setPen(QPen(QColor(0x90, 0x98, 0xb0, 150), 1.0));
  painter.drawLine(QPointF(150, 200.5), QPointF(width - 150, 200.5));

  QFont credit("Nimbus Sans");
  credit.setStyleHint(QFont::SansSerif);
  credit.setPixelSize(14);
  painter.setFont(credit);
  painter.setPen(QColor(0xb0, 0xb8, 0xcc));
  painter.drawText(QRect(0, 208, width, 24), Qt::AlignCenter,
                   "Version 0.1.2  \u2013  a flicker comparator for sky photographs");
}

}  // namespace

QImage splash() {
  Random random(20240517);
  Sky sky;
  add_nebula(sky, random);
  add_stars(sky, random);
  // A few stars placed by hand: one to be marked by the reticle, and a bright pair near the title.
  add_star(sky, 408.5, 318.5, 9, star_colour(0.3));
  add_star(sky, 92.5, 86.5, 12, star_colour(0.1));
  add_star(sky, 452.5, 64.5, 7, star_colour(0.8));
  QImage picture = to_image(sky);
  {
    QPainter painter(&picture);
    draw_reticle(painter, QPointF(409, 319));
  }
  draw_text(picture);
  return picture;
}

}  // namespace draw
