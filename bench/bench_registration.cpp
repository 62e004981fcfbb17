// Registration side by side with Siril: sets of ten 6000 x 4000 16-bit FITS frames of one star
// field with a known truth (drift by parts of a pixel, field rotation of 0.3, 1 and 3 degrees, a
// meridian flip turning half the frames by 180 degrees, and one frame of another field), registered
// by this program (one click on the first frame, Find the other points, Align images, through the
// main window) and by Siril's `register` (siril-cli, global star alignment) on the same files.
// Reported for both: how far the stars far from the reference star stand from where they belong
// (median and worst), which frames were registered, and the wall times as a ratio.  Targets:
// median <= 0.1 px and worst <= 0.3 px on every set, every frame registered that Siril registers,
// and this program's time <= 0.5 x Siril's.  A machine without siril-cli reports this program alone.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "codecs/picture_codec.h"
#include "imaging/registration/similarity.h"
#include "imaging/star_centroid.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "platform/resources.h"
#include "widgets/dialogs.h"
#include "widgets/image_list_box.h"

namespace {

using tovra::Similarity;

constexpr int width = 6000, height = 4000;
const QPointF centre(width / 2.0, height / 2.0);

struct SkyStar {
  QPointF centre;
  double peak, sigma;
};

// Stars over the sky around the frames; the reference star, last, near the middle.
std::vector<SkyStar> sky_catalogue(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<SkyStar> stars;
  for (int i = 0; i < 6000; ++i)
    stars.push_back({{-800 + unit(random) * 7600, -800 + unit(random) * 5600},
                     std::min(100 / std::pow(1 - unit(random), 0.8) + 50, 200000.0),
                     1.2 + 0.5 * unit(random)});
  stars.push_back({{3012.4, 1987.7}, 8000, 1.5});
  return stars;
}

// The frame that shows `sky` through `sky_to_frame` (seeing `blur` times the stars' own), as
// big-endian 16-bit FITS data (BZERO 32768), rows from the bottom.
QByteArray fits_frame(const std::vector<SkyStar>& sky, const Similarity& sky_to_frame, double blur,
                      unsigned seed) {
  std::vector<float> light(size_t(width) * height);
  std::mt19937 random(seed);
  std::normal_distribution<float> normal(1000, 10);
  std::vector<float> noise(1 << 16);
  for (float& n : noise) n = normal(random);
  quint32 state = seed * 2654435761u + 1;
  for (float& v : light) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    v = noise[state & 0xffff];
  }
  for (const SkyStar& s : sky) {
    const QPointF c = sky_to_frame.map(s.centre);
    const double sigma = s.sigma * blur;
    const int reach = int(std::ceil(5 * sigma));
    if (c.x() < -reach || c.y() < -reach || c.x() > width + reach || c.y() > height + reach) continue;
    for (int y = std::max(0, int(c.y()) - reach); y <= std::min(height - 1, int(c.y()) + reach); ++y)
      for (int x = std::max(0, int(c.x()) - reach); x <= std::min(width - 1, int(c.x()) + reach); ++x) {
        const double dx = x + 0.5 - c.x(), dy = y + 0.5 - c.y();
        light[size_t(y) * width + x] += float(s.peak * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)));
      }
  }
  QByteArray header;
  const auto card = [&](const QString& text) { header += text.leftJustified(80, ' ').toLatin1(); };
  card("SIMPLE  =                    T");
  card("BITPIX  =                   16");
  card("NAXIS   =                    2");
  card(QString("NAXIS1  = %1").arg(width, 20));
  card(QString("NAXIS2  = %1").arg(height, 20));
  card("BZERO   =                32768");
  card("BSCALE  =                    1");
  card("END");
  header = header.leftJustified((header.size() + 2879) / 2880 * 2880, ' ');
  QByteArray data(qsizetype(width) * height * 2, 0);
  auto* out = reinterpret_cast<unsigned char*>(data.data());
  for (int row = 0; row < height; ++row) {
    const float* in = light.data() + size_t(height - 1 - row) * width;
    for (int x = 0; x < width; ++x) {
      const int stored = std::clamp(int(std::lround(in[x])), 0, 65535) - 32768;
      *out++ = (unsigned char)((stored >> 8) & 0xff);
      *out++ = (unsigned char)(stored & 0xff);
    }
  }
  data = data.leftJustified((data.size() + 2879) / 2880 * 2880, '\0');
  return header + data;
}

class SilentDialogs : public tovra::UserDialogs {
 public:
  QString last_message;
  QStringList open_files(QWidget*, const tovra::FileRequest&) override { return {}; }
  QString save_file(QWidget*, const tovra::FileRequest&) override { return {}; }
  void message(QWidget*, const QString& text, const QString&, tovra::MessageIcon) override {
    last_message = text;
  }
};

struct Set {
  const char* name;
  std::vector<Similarity> truths;  // sky -> frame; the first frame shows the sky as it is
  int other_field = -1;            // the frame of another field, left out by both
};

struct Residuals {
  double median = 1e9, worst = 1e9;
  int stars = 0;
};

// Far, measurable stars (not cut flat, away from the reference star) found in `picture` near
// where `sky_to_picture` puts them: how far their centroids stand from there.
Residuals residuals(const std::vector<SkyStar>& sky, const std::vector<const tovra::Picture*>& pictures,
                    const Similarity& sky_to_picture) {
  std::vector<double> d;
  for (const tovra::Picture* picture : pictures)
    for (const SkyStar& s : sky) {
      if (s.peak < 3000 || s.peak > 30000) continue;
      if (QLineF(s.centre, sky.back().centre).length() < 1500) continue;
      const QPointF at = sky_to_picture.map(s.centre);
      if (at.x() < 20 || at.y() < 20 || at.x() > picture->width() - 20 || at.y() > picture->height() - 20)
        continue;
      if (const auto star = tovra::find_star(*picture, at, 2.5))
        d.push_back(QLineF(star->centre, at).length());
    }
  Residuals r;
  if (d.empty()) return r;
  std::sort(d.begin(), d.end());
  r.median = d[d.size() / 2];
  r.worst = d.back();
  r.stars = int(d.size());
  return r;
}

struct Outcome {
  double ms = 0;
  int registered = 0;
  Residuals far;
  bool ran = false;
};

Outcome run_tovra(const std::vector<SkyStar>& sky, const QStringList& files, const Set& set) {
  SilentDialogs dialogs;
  tovra::set_dialogs(&dialogs);
  Outcome o;
  {
    Ttovra_form form;
    if (form.frame.cursor_mode != 1) form.cursor_buttonClick();
    form.set_subpixel_registration(true);
    form.set_snap_to_star(false);
    QElapsedTimer clock;
    clock.start();
    for (const QString& f : files) {
      t_picture* last = form.set.first_picture;
      while (last && last->next) last = last->next;
      auto* record = new t_picture(last, std::make_unique<tovra::Picture>(tovra::load_picture(f)));
      record->name = QFileInfo(f).fileName();
      if (!form.set.first_picture) form.set.first_picture = record;
      form.image_list_box->add_object(record->name, record);
      ++form.set.image_count;
    }
    form.chain_buttonClick();
    form.Image_canvasMouseDown(Qt::LeftButton, {10, 10});
    t_picture* first = form.set.first_aligned;
    const QPointF star = sky.back().centre;
    first->x = int(star.x());  // a picture larger than the panel: offsets 0
    first->y = int(star.y());
    first->offset_left = first->offset_top = 0;
    form.find_points_itemClick();
    // The frame left for the user (another field) takes no part: the run is ended.
    if (form.capture.chain_state == 4) form.chain_buttonClick();
    form.align_buttonClick();
    o.ms = clock.nsecsElapsed() / 1e6;
    o.ran = true;
    std::vector<const tovra::Picture*> cuts;
    for (int i = 1; i < form.set.image_count; ++i) {
      const t_picture* r = form.record_at(i);
      if (r->registration) {
        ++o.registered;
        cuts.push_back(r->picture.get());
      }
    }
    // The cut's grid is the first frame's, moved so that its point stands at (left, top).
    const QPointF corner(first->x - form.crop.crop_left, first->y - form.crop.crop_top);
    o.far = residuals(sky, cuts, Similarity::shift(-corner));
  }
  tovra::set_dialogs(nullptr);
  (void)set;
  return o;
}

Outcome run_siril(const std::vector<SkyStar>& sky, const QString& dir, int count) {
  Outcome o;
  const QString siril = QStandardPaths::findExecutable("siril-cli");
  if (siril.isEmpty()) return o;
  QFile script(dir + "/register.ssf");
  if (!script.open(QIODevice::WriteOnly)) return o;
  script.write(QString("requires 1.0.0\ncd %1\nregister frame_\n").arg(dir).toUtf8());
  script.close();
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  QElapsedTimer clock;
  clock.start();
  process.start(siril, {"-d", dir, "-s", script.fileName()});
  process.waitForFinished(-1);
  o.ms = clock.nsecsElapsed() / 1e6;
  o.ran = process.exitStatus() == QProcess::NormalExit;
  const QString log = QString::fromUtf8(process.readAll());
  // Siril writes the registered frames as r_frame_NNNNN.fit on the first frame's grid.
  std::vector<tovra::Picture> outputs;
  for (int i = 2; i <= count; ++i) {
    const QString path = QString("%1/r_frame_%2.fit").arg(dir).arg(i, 5, 10, QChar('0'));
    if (QFile::exists(path)) outputs.push_back(tovra::load_picture(path));
  }
  o.registered = int(outputs.size());
  std::vector<const tovra::Picture*> pictures;
  for (const auto& p : outputs) pictures.push_back(&p);
  o.far = residuals(sky, pictures, Similarity{});
  if (!o.ran || outputs.empty()) std::printf("  siril said: %s\n", qPrintable(log.right(600)));
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tovra::init_resources();
  const std::vector<SkyStar> sky = sky_catalogue(5), other = sky_catalogue(99);

  const auto drifted = [](int i) {
    return QPointF(std::fmod(i * 37.37, 120) - 60, std::fmod(i * 23.81, 80) - 40);
  };
  std::vector<Set> sets(3);
  sets[0] = {"drift only, one frame of another field", {}, 9};
  sets[1] = {"rotated 0.3, 1 and 3 degrees", {}};
  sets[2] = {"meridian flip (second half turned 180 degrees)", {}};
  for (int i = 0; i < 10; ++i) {
    const QPointF to = centre + drifted(i);
    sets[0].truths.push_back(i == 0 ? Similarity{} : Similarity::shift(drifted(i)));
    const double angles[] = {0.3, 1, 3};
    sets[1].truths.push_back(i == 0 ? Similarity{}
                                    : Similarity::about(centre, to, angles[i % 3] * (i % 2 ? 1 : -1), 1));
    sets[2].truths.push_back(i < 5 ? (i == 0 ? Similarity{} : Similarity::shift(drifted(i)))
                                   : Similarity::about(centre, to, 180 + 0.05 * i, 1));
  }

  bool met = true;
  double total_tovra = 0, total_siril = 0;
  for (const Set& set : sets) {
    QTemporaryDir dir;
    QStringList files;
    for (size_t i = 0; i < set.truths.size(); ++i) {
      const bool other_field = int(i) == set.other_field;
      const QString path = dir.filePath(QString("frame_%1.fit").arg(int(i) + 1, 5, 10, QChar('0')));
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly) ||
          file.write(
              fits_frame(other_field ? other : sky, set.truths[i], 1 + 0.04 * (i % 5), 40 + unsigned(i))) < 0)
        qFatal("cannot write %s", qPrintable(path));
      files << path;
    }
    const int expected = int(set.truths.size()) - 1 - (set.other_field >= 0);
    const Outcome ours = run_tovra(sky, files, set);
    const Outcome siril = run_siril(sky, dir.path(), int(set.truths.size()));
    std::printf("%s: %d frames to register\n", set.name, expected);
    std::printf("  tovra: %d registered, far stars %.3f / %.3f px (median / worst of %d), %.0f ms\n",
                ours.registered, ours.far.median, ours.far.worst, ours.far.stars, ours.ms);
    if (siril.ran) {
      std::printf("  siril: %d registered, far stars %.3f / %.3f px (median / worst of %d), %.0f ms\n",
                  siril.registered, siril.far.median, siril.far.worst, siril.far.stars, siril.ms);
      std::printf("  time ratio tovra / siril: %.2f\n", ours.ms / siril.ms);
      total_tovra += ours.ms;
      total_siril += siril.ms;
      met = met && ours.registered >= std::min(siril.registered, expected);
    } else {
      std::printf("  siril-cli not found: this program alone\n");
    }
    met = met && ours.registered == expected && ours.far.median <= 0.1 && ours.far.worst <= 0.3;
  }
  if (total_siril > 0) {
    std::printf("all sets: time ratio tovra / siril %.2f (target <= 0.5)\n", total_tovra / total_siril);
    met = met && total_tovra <= 0.5 * total_siril;
  }
  std::printf(
      "targets: far stars median <= 0.1 px, worst <= 0.3 px; every frame registered that Siril registers\n");
  std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
  return met ? 0 : 1;
}
