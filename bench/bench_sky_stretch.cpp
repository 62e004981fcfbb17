// One stretch for a night whose sky rises: 150 frames of 4896 x 3264 (16 MP) 16-bit data whose sky
// climbs from 1,100 to 2,900 (moonrise) with the noise of a camera of gain 1 and read noise 10,
// a field of stars, and a faint asteroid (peak five times the first frame's noise) moving across.
// The set is shown through one stretch, the reference's (the first frame's) automatic zscale fit,
// held relative to each frame's sky.
//
// Measures:
// - the sky's grey on every frame's display copy (1224 x 816) against the reference's
//   (target: every frame within 12 grey levels);
// - the asteroid's grey above its sky at 1:1 (mean of its 3 x 3 brightest pixels less the median
//   of the pixels around it) on the reference and on the frame of the brightest sky (target: >= 80
//   on the reference); the same measured through DS9's zscale limits (SAOImage DS9, driven through
//   XPA on a private X server) on the same frames, side by side;
// - the same stretch held in absolute values (today's "same stretch"), for comparison;
// - a new stretch applied to the display copies of all 150 frames (target: < 200 ms).

#include <fitsio.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "imaging/display_data.h"
#include "imaging/picture.h"
#include "imaging/stretch.h"
#include "imaging/stretch/sky_stretch.h"
#include "imaging/stretch/zscale.h"
#include "timing.h"

using namespace tovra;

namespace {

constexpr int width = 4896, height = 3264, frames = 150;
const QSize shown(1224, 816);
constexpr int patch = 48;  // the 1:1 piece around the asteroid

double sky_of_frame(int i) {
  return 1100 + (2900 - 1100) * double(i) / (frames - 1);
}
double noise_of(double sky) {
  return std::sqrt(sky + 10 * 10);
}
const double asteroid_peak = 5 * noise_of(sky_of_frame(0));

QPointF asteroid_at(int i) {
  return {1500 + 6.3 * i, 1200 + 2.1 * i};
}

struct Star {
  double x, y, peak;
};

std::vector<Star> field_stars() {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Star> stars;
  for (int i = 0; i < 3000; ++i)
    stars.push_back({unit(random) * width, unit(random) * height,
                     std::min(150 / std::pow(1 - unit(random), 0.9), 90000.0)});
  return stars;
}

// Standard normal numbers, drawn from a table by a fast generator.
const std::vector<float>& normals() {
  static const std::vector<float> table = [] {
    std::mt19937 random(3);
    std::normal_distribution<float> normal;
    std::vector<float> t(1 << 20);
    for (float& v : t) v = normal(random);
    return t;
  }();
  return table;
}

void add_star(std::vector<float>& values, double cx, double cy, double peak, double sigma = 1.5) {
  const int r = int(std::ceil(5 * sigma + 0.1 * std::sqrt(peak)));
  for (int y = std::max(0, int(cy) - r); y <= std::min(height - 1, int(cy) + r); ++y)
    for (int x = std::max(0, int(cx) - r); x <= std::min(width - 1, int(cx) + r); ++x) {
      const double dx = x - cx, dy = y - cy;
      values[size_t(y) * width + x] += float(peak * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)));
    }
}

std::shared_ptr<PictureData> frame(int i, const std::vector<Star>& stars) {
  const double sky = sky_of_frame(i), noise = noise_of(sky);
  std::vector<float> values(size_t(width) * height, float(sky));
  for (const Star& s : stars) add_star(values, s.x, s.y, s.peak);
  const QPointF a = asteroid_at(i);
  add_star(values, a.x(), a.y(), asteroid_peak);
  auto data = std::make_shared<PictureData>();
  data->type = SampleType::u16;
  data->width = width;
  data->height = height;
  data->allocate();
  const std::vector<float>& n = normals();
  quint32 seed = quint32(i) * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<quint16*>(data->row(y));
    const float* v = values.data() + size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const float value = v[x] + float(noise) * n[seed >> 12];
      row[x] = quint16(std::clamp(std::lround(value), 0L, 65535L));
    }
  }
  return data;
}

QRectF patch_area(int i) {
  const QPointF a = asteroid_at(i);
  return QRectF(std::floor(a.x()) - patch / 2, std::floor(a.y()) - patch / 2, patch, patch);
}

int median_grey(const QImage& image) {
  std::vector<int> greys;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) greys.push_back(qGray(image.pixel(x, y)));
  std::nth_element(greys.begin(), greys.begin() + greys.size() / 2, greys.end());
  return greys[greys.size() / 2];
}

// The asteroid's grey above its sky in a 1:1 rendering of its patch: the mean of the 3 x 3 pixels
// at its centre less the median of the patch.
double asteroid_contrast(const QImage& piece) {
  double sum = 0;
  for (int y = patch / 2 - 1; y <= patch / 2 + 1; ++y)
    for (int x = patch / 2 - 1; x <= patch / 2 + 1; ++x) sum += qGray(piece.pixel(x, y));
  return sum / 9 - median_grey(piece);
}

// A 1:1 rendering of physical values through a linear black-to-white range, as DS9 shows them.
QImage linear_piece(const DisplayData& piece, double z1, double z2) {
  return render_stretched(piece, Stretch::from_points(z1, (z1 + z2) / 2, z2));
}

struct FrameMeasure {
  DisplayData copy;   // the display copy's values
  DisplayData piece;  // the asteroid's patch at 1:1
  StretchSky sky;
  Stretch automatic;
};

// ---- DS9, driven through XPA on a private X server.

bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess p;
  p.start(program, arguments);
  if (!p.waitForFinished(120000)) return false;
  if (output) *output = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool have(const char* program) {
  return QProcess::execute("sh", {"-c", QString("command -v %1 >/dev/null").arg(program)}) == 0;
}

bool write_fits(const QString& path, const PictureData& data) {
  fitsfile* file = nullptr;
  int status = 0;
  const QByteArray name = ("!" + path).toLocal8Bit();
  long axes[2] = {data.width, data.height};
  fits_create_file(&file, name.constData(), &status);
  fits_create_img(file, USHORT_IMG, 2, axes, &status);
  std::vector<unsigned short> row(size_t(data.width));
  for (long y = 1; y <= data.height && status == 0; ++y) {
    // FITS row 1 is the bottom row.
    const auto* source = reinterpret_cast<const quint16*>(data.row(int(data.height - y)));
    std::copy(source, source + data.width, row.begin());
    LONGLONG first[2] = {1, y};
    fits_write_pixll(file, TUSHORT, first, data.width, row.data(), &status);
  }
  fits_close_file(file, &status);
  return status == 0;
}

// DS9's zscale limits of each file, or none where DS9 could not be run.
std::vector<ZscaleRange> ds9_zscale(const QStringList& files) {
  std::vector<ZscaleRange> limits;
  QProcess xvfb;
  xvfb.start("sh", {"-c", "exec Xvfb -displayfd 1 -screen 0 1600x1200x24 -nolisten tcp 2>/dev/null"});
  if (!xvfb.waitForReadyRead(10000)) return limits;
  const QByteArray display = xvfb.readLine().trimmed();
  qputenv("DISPLAY", ":" + display);
  qputenv("XPA_METHOD", "local");
  const QString name = QString("tovraskybench%1").arg(QCoreApplication::applicationPid());
  QProcess ds9;
  ds9.start("ds9", {"-xpa", "local", "-title", name, "-geometry", "1280x900"});
  if (ds9.waitForStarted(30000)) {
    bool ready = false;
    for (int i = 0; i < 600 && !ready; ++i) {
      QByteArray answer;
      run("xpaaccess", {"-n", name}, &answer);
      ready = answer.trimmed().toInt() > 0;
      if (!ready) QThread::msleep(100);
    }
    for (const QString& file : files) {
      QByteArray answer;
      const bool ok = ready && run("xpaset", {"-p", name, "fits", file}) &&
                      run("xpaset", {"-p", name, "scale", "zscale"}) &&
                      run("xpaget", {name, "scale", "limits"}, &answer);
      const QList<QByteArray> parts = answer.simplified().split(' ');
      if (!ok || parts.size() != 2) break;
      limits.push_back({parts[0].toDouble(), parts[1].toDouble()});
    }
    run("xpaset", {"-p", name, "exit"});
    if (!ds9.waitForFinished(10000)) {
      ds9.kill();
      ds9.waitForFinished();
    }
  }
  xvfb.terminate();
  xvfb.waitForFinished(5000);
  return limits;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const std::vector<Star> stars = field_stars();
  const std::vector<int> compared = {0, frames / 2, frames - 1};  // also measured through DS9
  QStringList fits_files;
  std::vector<FrameMeasure> measures(frames);
  std::vector<double> measure_ms;
  for (int i = 0; i < frames; ++i) {
    const auto data = frame(i, stars);
    QElapsedTimer clock;
    clock.start();
    const Picture picture(PictureKind::fits, data);
    measure_ms.push_back(clock.nsecsElapsed() / 1e6);
    FrameMeasure& m = measures[size_t(i)];
    m.sky = physical_sky(*data, picture.stretch_measures().sky);
    m.automatic = physical_stretch(*data, picture.stretch_measures().automatic);
    m.copy = display_data(*data, QRectF(0, 0, width, height), shown);
    m.piece = display_data(*data, patch_area(i), QSize(patch, patch));
    if (std::find(compared.begin(), compared.end(), i) != compared.end()) {
      const QString path = dir.filePath(QString("frame%1.fits").arg(i));
      if (write_fits(path, *data)) fits_files << path;
    }
  }
  std::sort(measure_ms.begin(), measure_ms.end());

  // The set's one stretch: the reference's automatic stretch, relative to its sky.
  const FrameMeasure& reference = measures.front();
  const SkyStretch relative = relative_to_sky(reference.automatic, reference.sky);
  const int reference_sky = median_grey(render_stretched(reference.copy, reference.automatic));
  int worst_sky = 0, worst_absolute = 0;
  double least_contrast = 1e9;
  std::vector<double> contrast(frames);
  for (int i = 0; i < frames; ++i) {
    const FrameMeasure& m = measures[size_t(i)];
    const Stretch own = on_sky(relative, m.sky);
    worst_sky = std::max(worst_sky, std::abs(median_grey(render_stretched(m.copy, own)) - reference_sky));
    worst_absolute = std::max(
        worst_absolute, std::abs(median_grey(render_stretched(m.copy, reference.automatic)) - reference_sky));
    contrast[size_t(i)] = asteroid_contrast(render_stretched(m.piece, own));
    least_contrast = std::min(least_contrast, contrast[size_t(i)]);
  }

  // A new stretch (the white point moved) applied to every frame's display copy.
  int round = 0;
  const auto restretch = [&] {
    SkyStretch next = relative;
    next.white_sigmas += 0.1 * ++round;
    for (const FrameMeasure& m : measures) render_stretched(m.copy, on_sky(next, m.sky));
  };
  const double wall = median_ms(5, restretch), cpu = median_cpu_ms(5, restretch);

  std::printf("150 frames of 4896 x 3264, sky rising from 1100 to 2900, one stretch for the set:\n");
  std::printf("  measuring a frame's stretch and sky: median %.1f ms\n", measure_ms[measure_ms.size() / 2]);
  std::printf(
      "  reference (zscale) black %.1f, white %.1f, sky %.1f, noise %.2f: black sky %+.2f sigma, white sky "
      "%+.2f sigma\n",
      reference.automatic.black_point(), reference.automatic.white_point(), reference.sky.median,
      reference.sky.sigma, relative.black_sigmas, relative.white_sigmas);
  std::printf(
      "  sky grey of the reference %d; largest difference of any frame: relative %d (target <= 12), "
      "absolute values %d\n",
      reference_sky, worst_sky, worst_absolute);
  std::printf(
      "  asteroid above its sky at 1:1: reference %.0f (target >= 80), brightest sky %.0f, least %.0f\n",
      contrast.front(), contrast.back(), least_contrast);
  std::printf(
      "  new stretch on the display copies of all 150 frames (%d x %d): %.1f ms wall, %.1f ms processor "
      "(target < 200)\n",
      shown.width(), shown.height(), wall, cpu);

  bool ds9_ok = false;
  if (have("ds9") && have("xpaset") && have("Xvfb") && fits_files.size() == int(compared.size())) {
    const std::vector<ZscaleRange> limits = ds9_zscale(fits_files);
    if (limits.size() == compared.size()) {
      ds9_ok = true;
      std::printf(
          "  side by side with DS9's zscale (frame: DS9 z1..z2, ours z1..z2; asteroid above sky DS9 / "
          "ours):\n");
      for (size_t k = 0; k < compared.size(); ++k) {
        const FrameMeasure& m = measures[size_t(compared[k])];
        const double theirs = asteroid_contrast(linear_piece(m.piece, limits[k].z1, limits[k].z2));
        const double their_sky = median_grey(linear_piece(m.copy, limits[k].z1, limits[k].z2));
        std::printf(
            "    frame %3d: %.1f..%.1f, %.1f..%.1f (range ratio %.2f); sky grey %.0f / %d; asteroid %.0f / "
            "%.0f "
            "(ratio %.2f)\n",
            compared[k] + 1, limits[k].z1, limits[k].z2, m.automatic.black_point(), m.automatic.white_point(),
            (m.automatic.white_point() - m.automatic.black_point()) / (limits[k].z2 - limits[k].z1),
            their_sky, median_grey(render_stretched(m.copy, on_sky(relative, m.sky))), theirs,
            contrast[size_t(compared[k])], contrast[size_t(compared[k])] / theirs);
      }
    }
  }
  if (!ds9_ok) std::printf("  DS9 could not be run (packages saods9, xpa-tools, xvfb): no side by side\n");
  return worst_sky <= 12 && contrast.front() >= 80 && cpu < 200 ? 0 : 1;
}
