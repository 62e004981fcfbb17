// Draws the demo set: five photographs of one synthetic star field, taken with a drifting mount,
// with one asteroid moving between them and one variable star changing its brightness, and writes
// the alignment file that points every image at the same reference star.
//   make_demo <output-folder>
// The random numbers have a fixed seed, so the set is the same on every run and machine.

#include <QFile>
#include <QImage>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// The engine is standard; the distributions are our own, so that every library gives the same set.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  double uniform() { return (engine_() + 0.5) / 4294967296.0; }
  double uniform(double low, double high) { return low + (high - low) * uniform(); }
  double normal() { return std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * M_PI * uniform()); }

 private:
  std::mt19937 engine_;
};

// A source of light at a fixed place on the sky; `flux` is its total light in grey levels.
struct Star {
  double x, y, flux;
};

// One photograph: where its top left pixel lies on the sky, its size and the night's conditions.
struct Exposure {
  int sky_left, sky_top;  // the drift of the mount: image pixel (X, Y) sees sky point (X + left, Y + top)
  int width, height;
  double seeing;        // deviation of a star's Gaussian profile in pixels
  double transparency;  // factor on all light from the sky
  double background;    // sky level in grey levels
};

const std::vector<Exposure> exposures = {
    {0, 0, 1024, 768, 1.35, 1.00, 22},
    {6, -4, 1024, 768, 1.50, 0.93, 26},
    {13, 3, 1024, 768, 1.30, 1.03, 20},
    {-5, 11, 1024, 768, 1.60, 0.90, 30},
};

// The bright reference star sits on a whole sky pixel, so it falls on a whole image pixel in every
// exposure and the alignment points are exact.
const Star reference{517, 371, 2300};
const Star variable{716.3, 525.6, 1400};
const double variable_factor[] = {1.0, 2.2, 4.0, 0.6};
// The asteroid moves 56 pixels right and 15 up from one exposure to the next.
Star asteroid(int exposure) {
  return {230.4 + 56 * exposure, 540.7 - 15 * exposure, 2000};
}

std::vector<Star> field(Random& random) {
  std::vector<Star> stars;
  while (stars.size() < 1400) {
    // Faint stars are far more numerous than bright ones.
    const double magnitude = std::log10(1 + random.uniform() * (std::pow(10.0, 0.3 * 8) - 1)) / 0.3;
    const Star star{random.uniform(-40, 1080), random.uniform(-40, 820),
                    40000 * std::pow(10.0, -0.4 * magnitude)};
    // Keep the surroundings of the reference star and the variable star clear, so both are easy to
    // find and to mark.
    if (std::hypot(star.x - reference.x, star.y - reference.y) < 18) continue;
    if (std::hypot(star.x - variable.x, star.y - variable.y) < 12) continue;
    stars.push_back(star);
  }
  return stars;
}

class Frame {
 public:
  explicit Frame(const Exposure& e) : e_(e), light_(size_t(e.width) * e.height, 0.0) {}

  // A Gaussian core with a faint wide halo, as a real optical system gives.
  void add(const Star& star) {
    const double cx = star.x - e_.sky_left, cy = star.y - e_.sky_top;
    const double flux = star.flux * e_.transparency, halo = 0.05, halo_seeing = e_.seeing * 3.5;
    const int reach = int(halo_seeing * 4) + 1;
    for (int y = std::max(0, int(cy) - reach); y <= std::min(e_.height - 1, int(cy) + reach); ++y) {
      for (int x = std::max(0, int(cx) - reach); x <= std::min(e_.width - 1, int(cx) + reach); ++x) {
        const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        light_[size_t(y) * e_.width + x] +=
            flux * ((1 - halo) * gaussian(d2, e_.seeing) + halo * gaussian(d2, halo_seeing));
      }
    }
  }

  // Sky glow brightening towards one corner, and the noise of the light and of the camera.
  QImage develop(Random& random) const {
    QImage picture(e_.width, e_.height, QImage::Format_RGB32);
    for (int y = 0; y < e_.height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < e_.width; ++x) {
        const double sky = e_.background + 6.0 * (x + e_.sky_left) / 1024.0 + 3.0 * (y + e_.sky_top) / 768.0;
        const double signal = light_[size_t(y) * e_.width + x];
        const double noisy = sky + signal + random.normal() * std::sqrt(4.0 + 0.35 * (sky + signal));
        const int grey = std::clamp(int(std::lround(noisy)), 0, 255);
        line[x] = qRgb(grey, grey, grey);
      }
    }
    return picture;
  }

 private:
  static double gaussian(double d2, double sigma) {
    return std::exp(-d2 / (2 * sigma * sigma)) / (2 * M_PI * sigma * sigma);
  }
  Exposure e_;
  std::vector<double> light_;
};

// The crop extents of the aligned set: the least reach around the reference point, each side taken
// separately over all images.
struct Extents {
  int left = 1 << 30, right = 1 << 30, top = 1 << 30, base = 1 << 30;
};

// The set mixes the kinds a camera or an archive gives: the third image is a bitmap.
QString image_name(int index) {
  return QString("demo_%1.%2").arg(index + 1).arg(index == 2 ? "bmp" : "jpg");
}

bool write_alignment_file(const QString& path, const Extents& extents) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
  QTextStream out(&file);
  out << "[main]\ncount=" << exposures.size() << "\nleft=" << extents.left << "\nright=" << extents.right
      << "\ntop=" << extents.top << "\nbase=" << extents.base << "\npath=/tovra-demo/\n";
  for (size_t i = 0; i < exposures.size(); ++i) {
    const Exposure& e = exposures[i];
    out << "[pic_" << i + 1 << "]\nname=" << image_name(int(i))
        << "\naligned=1\nx=" << int(reference.x) - e.sky_left << "\ny=" << int(reference.y) - e.sky_top
        << "\nleft=0\ntop=0\n";
  }
  return out.status() == QTextStream::Ok && file.flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo <output-folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  Random random(1987);
  const std::vector<Star> stars = field(random);
  Extents extents;
  std::printf("image        size       reference star (column, row)   asteroid (column, row)\n");
  for (size_t i = 0; i < exposures.size(); ++i) {
    const Exposure& e = exposures[i];
    Frame frame(e);
    for (const Star& star : stars) frame.add(star);
    frame.add(reference);
    frame.add({variable.x, variable.y, variable.flux * variable_factor[i]});
    frame.add(asteroid(int(i)));
    const QString path = folder + "/" + image_name(int(i));
    const QImage picture = frame.develop(random);
    const bool saved = path.endsWith(".bmp")
                           ? picture.convertToFormat(QImage::Format_Grayscale8).save(path, "BMP")
                           : picture.save(path, "JPG", 92);
    if (!saved) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
    const int px = int(reference.x) - e.sky_left, py = int(reference.y) - e.sky_top;
    extents.left = std::min(extents.left, px);
    extents.top = std::min(extents.top, py);
    extents.right = std::min(extents.right, e.width - px);
    extents.base = std::min(extents.base, e.height - py);
    const Star a = asteroid(int(i));
    std::printf("%-12s %d x %d  (%d, %d)                     (%.0f, %.0f)\n", qPrintable(image_name(int(i))),
                e.width, e.height, px, py, a.x - e.sky_left, a.y - e.sky_top);
  }
  if (!write_alignment_file(folder + "/demo.tvr", extents)) {
    std::fprintf(stderr, "cannot write %s/demo.tvr\n", qPrintable(folder));
    return 1;
  }
  std::printf("crop extents: left %d, right %d, top %d, base %d\n", extents.left, extents.right, extents.top,
              extents.base);
  return 0;
}
