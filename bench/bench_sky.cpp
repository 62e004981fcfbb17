// Sky coordinates of a mover's marks on 16 MP frames with a known TAN WCS, through Align (a
// whole-pixel cut, a sub-pixel shift, a turn and a meridian flip) and into exported FITS cuts:
// how far each mark's RA/Dec stands from the truth, against the centroid's own error; the same
// pixels read by SAOImage DS9 from the exported cuts; and the MPC report read back column by
// column.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "codecs/picture_codec.h"
#include "imaging/sky/mpc_report.h"
#include "imaging/sky/sky_wcs.h"
#include "imaging/star_centroid.h"
#include "main/tovra_form.h"
#include "objects/object_marks.h"
#include "pictures/pictures.h"
#include "sky/record_sky.h"
#include "sky/report.h"
#include "sky_field.h"
#include "widgets/canvas_geometry.h"
#include "widgets/dialogs.h"
#include "widgets/image_canvas.h"

using tovra::Similarity;
using tovra::SkyPosition;

namespace {

constexpr int width = 4900, height = 3300;  // 16.2 MP
constexpr double scale = 2.0;               // arc seconds a pixel
const TanWcs reference = tan_wcs({150.0, 12.0}, {width / 2 + 0.5, height / 2 + 0.5}, scale, 20);
const QPointF centre(width / 2.0, height / 2.0);
const QPointF reference_star(2450.3, 1650.6);  // in the reference frame's pixels
const SkyPosition mover_start = offset_sky({150.0, 12.0}, -900, 600);
constexpr double rate = 0.5, angle = 110.0;  // "/min, degrees: a main-belt asteroid
const QDateTime first_mid(QDate(2024, 3, 1), QTime(22, 0, 0), Qt::UTC);

const std::vector<Similarity> truths = {
    {},
    Similarity::shift({31.0, -17.0}),  // whole pixels
    Similarity::shift({20.37, -11.81}),
    Similarity::about(centre, centre + QPointF(12.3, -7.6), 3, 1),
    Similarity::about(centre, centre + QPointF(5.4, 3.2), 180, 1),
};

SkyPosition mover_at(int k) {
  const double minutes = 20.0 * k, r = angle * M_PI / 180;
  return offset_sky(mover_start, rate * minutes * std::sin(r), rate * minutes * std::cos(r));
}

TanWcs frame_wcs(int k) {
  return carried_wcs(reference, truths[k].inverted(), height, height);
}

struct Star {
  QPointF centre;  // reference frame pixels
  double peak;
};

std::vector<Star> field_stars() {
  std::vector<Star> stars;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 6000; ++i)
    stars.push_back({{-400 + unit(random) * (width + 800), -400 + unit(random) * (height + 800)},
                     std::min(100 / std::pow(1 - unit(random), 0.8) + 50, 60000.0)});
  for (const CatalogStar& s : tycho_stars())
    stars.push_back({frame_place(reference, s.sky, height), star_peak(s.magnitude)});
  stars.push_back({reference_star, 20000});
  return stars;
}

QByteArray render(int k, const std::vector<Star>& sky) {
  std::vector<float> light(size_t(width) * height);
  std::mt19937 random(unsigned(k + 3));
  std::normal_distribution<float> normal(1000, 10);
  for (float& v : light) v = normal(random);
  std::vector<Star> stars;
  for (const Star& s : sky) stars.push_back({truths[size_t(k)].map(s.centre), s.peak});
  stars.push_back({frame_place(frame_wcs(k), mover_at(k), height), 6000});
  const double sigma = 1.4;
  for (const Star& s : stars) {
    const QPointF c = s.centre;
    const int reach = 8;
    if (c.x() < -reach || c.y() < -reach || c.x() > width + reach || c.y() > height + reach) continue;
    for (int y = std::max(0, int(c.y()) - reach); y <= std::min(height - 1, int(c.y()) + reach); ++y)
      for (int x = std::max(0, int(c.x()) - reach); x <= std::min(width - 1, int(c.x()) + reach); ++x) {
        const double dx = x + 0.5 - c.x(), dy = y + 0.5 - c.y();
        light[size_t(y) * width + x] += float(s.peak * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)));
      }
  }
  QByteArray header;
  const auto card = [&](const QString& text) { header += text.leftJustified(80, ' ').left(80).toLatin1(); };
  card("SIMPLE  =                    T");
  card("BITPIX  =                   16");
  card("NAXIS   =                    2");
  card(QString("NAXIS1  = %1").arg(width, 20));
  card(QString("NAXIS2  = %1").arg(height, 20));
  card("BZERO   =                32768");
  card("BSCALE  =                    1");
  for (const QString& c : frame_wcs(k).cards()) card(c);
  card("DATE-OBS= '" + first_mid.addSecs(1200 * k - 60).toString("yyyy-MM-ddThh:mm:ss") + "'");
  card("EXPTIME =                120.0");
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

class Dialogs : public tovra::UserDialogs {
 public:
  QStringList files;
  QString save;
  QStringList open_files(QWidget*, const tovra::FileRequest&) override { return files; }
  QString save_file(QWidget*, const tovra::FileRequest&) override { return save; }
  void message(QWidget*, const QString& text, const QString&, tovra::MessageIcon) override {
    std::printf("  message: %s\n", qPrintable(text));
  }
};

QPointF centroid(const tovra::Picture& picture, QPointF near) {
  const auto c = tovra::star_centroid(picture, QPoint(int(near.x()), int(near.y())), 5);
  return c ? *c : QPointF(-1e6, -1e6);
}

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

// DS9's RA/Dec (ICRS, degrees) of FITS pixel `pixel` of each file, read through XPA under a private
// X server; empty when DS9 cannot be run.
std::vector<std::optional<SkyPosition>> ds9_sky(const QStringList& files, const std::vector<QPointF>& pixels,
                                                double* ms_per_query) {
  std::vector<std::optional<SkyPosition>> found(size_t(files.size()));
  if (!have("ds9") || !have("xpaset") || !have("Xvfb")) return {};
  QProcess xvfb;
  xvfb.start("sh", {"-c", "exec Xvfb -displayfd 1 -screen 0 1600x1200x24 -nolisten tcp 2>/dev/null"});
  if (!xvfb.waitForReadyRead(10000)) return {};
  const QByteArray display = xvfb.readLine().trimmed();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", ":" + display);
  environment.insert("XPA_METHOD", "local");
  qputenv("XPA_METHOD", "local");
  const QString name = QString("tovrasky%1").arg(QCoreApplication::applicationPid());
  QProcess ds9;
  ds9.setProcessEnvironment(environment);
  ds9.start("ds9", {"-xpa", "local", "-title", name});
  bool ready = false;
  for (int i = 0; i < 600 && !ready; ++i) {
    QByteArray answer;
    run("xpaaccess", {"-n", name}, &answer);
    ready = answer.trimmed().toInt() > 0;
    if (!ready) QThread::msleep(100);
  }
  QElapsedTimer clock;
  qint64 queries = 0, spent = 0;
  if (ready) {
    run("xpaset", {"-p", name, "mode", "crosshair"});
    for (int i = 0; i < files.size(); ++i) {
      if (!run("xpaset", {"-p", name, "fits", files[i]})) continue;
      clock.start();
      QByteArray answer;
      const QPointF p = pixels[size_t(i)];
      if (run("xpaset", {"-p", name, "crosshair", QString::number(p.x(), 'f', 4),
                         QString::number(p.y(), 'f', 4), "image"}) &&
          run("xpaget", {name, "crosshair", "wcs", "icrs", "degrees"}, &answer)) {
        const QStringList parts = QString::fromLatin1(answer).simplified().split(' ');
        if (parts.size() >= 2) found[size_t(i)] = SkyPosition{parts[0].toDouble(), parts[1].toDouble()};
      }
      spent += clock.nsecsElapsed();
      ++queries;
    }
    run("xpaset", {"-p", name, "exit"});
  }
  if (!ds9.waitForFinished(10000)) ds9.kill();
  ds9.waitForFinished();
  xvfb.terminate();
  xvfb.waitForFinished();
  if (ms_per_query && queries) *ms_per_query = spent / 1e6 / double(queries);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir dir;
  std::printf("sky coordinates of marks: %d frames of %d x %d (%.1f MP) at %.1f\"/px\n", int(truths.size()),
              width, height, width * double(height) / 1e6, scale);
  const std::vector<Star> sky = field_stars();
  Dialogs dialogs;
  tovra::set_dialogs(&dialogs);
  for (size_t k = 0; k < truths.size(); ++k) {
    QFile file(dir.filePath(QString("f%1.fits").arg(k)));
    if (!file.open(QIODevice::WriteOnly) || file.write(render(int(k), sky)) < 0) return 1;
    dialogs.files << file.fileName();
  }
  Ttovra_form form;
  form.places.exe_dir = dir.path() + "/";
  form.add_buttonClick();
  dialogs.files.clear();
  if (form.frame.cursor_mode != 1) form.cursor_buttonClick();
  form.set_snap_to_star(true);
  form.set_subpixel_registration(true);
  form.chain_buttonClick();
  form.Image_canvasMouseDown(Qt::LeftButton,
                             tovra::picture_to_canvas(form.Image_canvas->view(), reference_star).toPoint());
  QElapsedTimer clock;
  clock.start();
  form.find_points_item->trigger();
  form.align_images_item->trigger();
  std::printf("  found and aligned in %.1f s\n", clock.nsecsElapsed() / 1e9);

  const t_picture* first = form.record_at(0);
  const QPointF to_cut(first->x - first->offset_left - form.crop.crop_left,
                       first->y - first->offset_top - form.crop.crop_top);
  std::vector<double> errors, allowed;
  bool within = true;
  for (int k = 0; k < int(truths.size()); ++k) {
    t_picture* record = form.record_at(k);
    const QPointF expected = frame_place(reference, mover_at(k), height) - to_cut;
    set_shown_mark(*record, centroid(*record->picture, expected), object_exposure_time(*record));
    const tovra::Picture loaded = tovra::load_picture(record->dir + record->name);
    const QPointF truth_in_frame = frame_place(frame_wcs(k), mover_at(k), height);
    const double own = QLineF(centroid(loaded, truth_in_frame), truth_in_frame).length() * scale;
    const auto at = mark_sky(*record);
    const double off = at ? tovra::separation_arcsec(*at, mover_at(k)) : 1e9;
    errors.push_back(off);
    allowed.push_back(0.3 + own);
    within = within && off <= 0.3 + own;
    std::printf("  frame %d (%s): mark %.3f\" from the truth, the centroid's own error %.3f\"\n", k,
                record->resampled_from ? "resampled" : "cut at whole pixels", off, own);
  }
  std::printf("  worst mark %.3f\" (target: within 0.3\" plus the centroid's own error: %s)\n",
              *std::max_element(errors.begin(), errors.end()), within ? "met" : "MISSED");

  // Pixel to sky through the placed WCS, as the status line asks at every move of the mouse.
  const auto placed = record_wcs(*form.record_at(3));
  volatile double sink = 0;
  clock.start();
  const int conversions = 200000;
  for (int i = 0; i < conversions; ++i) sink = sink + placed->sky_at(QPointF(i % 4000, i % 3000))->ra;
  const double our_us = clock.nsecsElapsed() / 1e3 / conversions;
  std::printf("  pixel to RA/Dec: %.2f us a conversion\n", our_us);

  // The exported cuts, read by DS9 at the marks' pixels.
  dialogs.save = dir.filePath("cut.fits");
  form.export_buttonClick();
  QStringList cuts;
  std::vector<QPointF> fits_marks;
  for (int k = 0; k < int(truths.size()); ++k) {
    cuts << dir.filePath(QString("cut-%1.fits").arg(k + 1));
    fits_marks.push_back(
        tovra::fits_pixel(*shown_mark(*form.record_at(k)), form.record_at(k)->picture->height()));
  }
  double ds9_ms = 0;
  const auto theirs = ds9_sky(cuts, fits_marks, &ds9_ms);
  if (theirs.empty()) {
    std::printf("  DS9 not installed (packages saods9, xpa-tools, xvfb): no comparison\n");
  } else {
    double worst_ours = 0, worst_ds9 = 0, worst_apart = 0;
    for (size_t k = 0; k < theirs.size(); ++k) {
      if (!theirs[k]) {
        std::printf("  DS9 gave no RA/Dec for %s\n", qPrintable(cuts[int(k)]));
        continue;
      }
      worst_ours = std::max(worst_ours, errors[k]);
      worst_ds9 = std::max(worst_ds9, tovra::separation_arcsec(*theirs[k], mover_at(int(k))));
      worst_apart =
          std::max(worst_apart, tovra::separation_arcsec(*theirs[k], *mark_sky(*form.record_at(int(k)))));
    }
    std::printf(
        "  DS9 on the exported cuts: worst %.3f\" from the truth; ours %.3f\" (ratio %.2f); "
        "ours and DS9's at most %.4f\" apart\n",
        worst_ds9, worst_ours, worst_ours / std::max(worst_ds9, 1e-9), worst_apart);
    std::printf("  DS9 %.1f ms a query through XPA, ours %.2f us (ratio %.0f)\n", ds9_ms, our_us,
                ds9_ms * 1000 / our_us);
  }

  // The report read back column by column.
  tovra::ReportDetails details{"C51", "J. Smith", "2024 AB12"};
  QStringList passed;
  std::vector<const t_picture*> records;
  for (int k = 0; k < int(truths.size()); ++k) records.push_back(form.record_at(k));
  const auto observations = marked_observations(records, passed);
  const QStringList lines = tovra::mpc_report(details, observations).split('\n', Qt::SkipEmptyParts).mid(5);
  double worst_line = 0;
  qint64 worst_ms = 0;
  for (int k = 0; k < lines.size(); ++k) {
    const QString& l = lines[k];
    const QStringList ra = l.mid(32, 12).split(' '), dec = l.mid(45, 11).split(' ');
    const double d = dec[0].toDouble() + dec[1].toDouble() / 60 + dec[2].toDouble() / 3600;
    const SkyPosition back{(ra[0].toDouble() + ra[1].toDouble() / 60 + ra[2].toDouble() / 3600) * 15,
                           l[44] == '-' ? -d : d};
    worst_line = std::max(worst_line, tovra::separation_arcsec(back, observations[size_t(k)].position));
    const QStringList date = l.mid(15, 16).split(' ');
    const double day = date[2].toDouble();
    const QDateTime t = QDateTime(QDate(date[0].toInt(), date[1].toInt(), int(day)), QTime(0, 0), Qt::UTC)
                            .addMSecs(std::llround((day - int(day)) * 86400000));
    worst_ms = std::max(worst_ms, std::abs(t.msecsTo(first_mid.addSecs(1200 * k))));
  }
  std::printf(
      "  report: %d lines of 80 columns; read back within %.4f\" and %lld ms of the marks and mid "
      "times (the format's rounding: 0.0075\" and 432 ms)\n",
      int(lines.size()), worst_line, worst_ms);
  tovra::set_dialogs(nullptr);
  return within ? 0 : 1;
}
