// Timed playback through ten 6000 x 4000 pictures at a 1 ms interval on a 1280 x 800 canvas:
// steps and repaints per second, the cost of the first showing of each picture, and the peak
// memory of the process as a ratio to the pictures' raw pixel bytes.
//
// Then whole nights, each opened from its files in a fresh process on a private X server: 150 and
// 500 JPEGs and FITS frames played fitted at 1 ms (every image's fitted copy made as it loads);
// for the 150 FITS frames also a new stretch for the whole set until every copy shows it, and
// SAOImage DS9 stepping through the same frames (frame next through XPA), side by side.  The
// fitted copy's size, not the frame's, sets the cost of a step, so the frames are 3000 x 2000
// (150) and 1500 x 1000 (500), which keeps the sets in this machine's memory.

#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "camera_frame.h"
#include "colour_field.h"
#include "imaging/stretch.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "platform/interval_timer.h"
#include "widgets/application.h"
#include "widgets/fitted_copies.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

constexpr int picture_count = 10;
constexpr QSize picture_size(6000, 4000);
constexpr QSize canvas_size(1280, 800);
constexpr double seconds_of_playback = 5.0;

// A dark sky with a few hundred bright stars, different in every picture.
QImage star_field(int seed) {
  QImage image(picture_size, QImage::Format_RGB32);
  image.fill(qRgb(8, 8, 16 + seed));
  QPainter painter(&image);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  quint32 state = 2654435761u * quint32(seed + 1);
  for (int i = 0; i < 400; ++i) {
    state = state * 1664525u + 1013904223u;
    const int x = int(state % quint32(picture_size.width()));
    state = state * 1664525u + 1013904223u;
    const int y = int(state % quint32(picture_size.height()));
    painter.drawEllipse(QPoint(x, y), 6, 6);
  }
  return image;
}

// Appends a record holding `image` to the set, the way opening a file does.
void append(Ttovra_form& form, QImage image, int number) {
  t_picture* last = form.set.first_picture;
  while (last && last->next) last = last->next;
  auto* record =
      new t_picture(last, std::make_unique<tovra::Picture>(tovra::PictureKind::bitmap, std::move(image)));
  record->name = QString("sky%1.bmp").arg(number);
  if (!form.set.first_picture) form.set.first_picture = record;
  form.set.current_picture = record;
  form.image_list_box->add_object(record->name, record);
  ++form.set.image_count;
}

// Sizes the window so that the layout gives the canvas `canvas_size`.
void size_canvas(Ttovra_form& form) {
  for (int attempt = 0; attempt < 3 && form.Image_canvas->size() != canvas_size; ++attempt) {
    const QSize missing = canvas_size - form.Image_canvas->size();
    form.resize(form.size() + missing);
    QCoreApplication::processEvents();
  }
}

class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

double peak_resident_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) * 1024.0;
}

bool ten_pictures() {
  Ttovra_form form;
  form.show();
  QCoreApplication::processEvents();
  size_canvas(form);
  for (int i = 0; i < picture_count; ++i) append(form, star_field(i), i);
  const double raw_bytes = double(picture_count) * picture_size.width() * picture_size.height() * 4;

  PaintCounter counter;
  form.Image_canvas->installEventFilter(&counter);

  // The first showing of each picture makes its display copy.
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < picture_count; ++i) {
    form.picture_right_buttonClick();
    form.Image_canvas->repaint();
  }
  const double first_ms = double(clock.nsecsElapsed()) / 1e6 / picture_count;

  // Later showings: show_image and the repaint, each picture shown again as stepping does.
  std::vector<double> show_ms;
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < picture_count; ++i) {
      form.set.current_index = i;
      clock.restart();
      form.show_image();
      form.Image_canvas->repaint();
      show_ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
  std::sort(show_ms.begin(), show_ms.end());
  const double show_median_ms = show_ms[show_ms.size() / 2];

  int steps = 0;
  QObject::connect(form.image_timer, &tovra::IntervalTimer::timeout, [&] { ++steps; });
  form.msec_check->setChecked(true);
  form.interval_edit->setText("1");
  counter.paints = 0;
  form.animate_right_buttonClick();
  QEventLoop loop;
  QTimer::singleShot(int(seconds_of_playback * 1000), &loop, &QEventLoop::quit);
  clock.restart();
  loop.exec();
  const double elapsed = double(clock.nsecsElapsed()) / 1e9;
  form.stop_buttonClick();

  const double steps_per_second = steps / elapsed;
  const double paints_per_second = counter.paints / elapsed;
  const double memory_ratio = peak_resident_bytes() / raw_bytes;
  const QSize shown = form.Image_canvas->size();
  std::printf("canvas %dx%d, %d pictures of %dx%d, interval 1 ms\n", shown.width(), shown.height(),
              picture_count, picture_size.width(), picture_size.height());
  std::printf("first showing of a picture: %.1f ms per step (no target)\n", first_ms);
  std::printf("show_image with repaint, second and later showings: median %.2f ms (target < 5)\n",
              show_median_ms);
  std::printf("sustained timed playback: %.0f steps/s (target >= 60), %.0f repaints/s\n", steps_per_second,
              paints_per_second);
  std::printf("peak memory / raw pixel bytes: %.3f (target <= 1.3)\n", memory_ratio);
  const bool met =
      show_median_ms < 5 && steps_per_second >= 60 && paints_per_second >= 60 && memory_ratio <= 1.3;
  std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
  return met;
}

// ---- A night: one set opened from its files in a fresh process.

double peak_mb(const QString& pid) {
  QFile status("/proc/" + pid + "/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
  return -1;
}

// Processor time of this process so far, in milliseconds: on a machine shared with other work
// the wall time of a step tells the load as much as the program.
double cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Timed playback at 1 ms for `seconds`: steps and repaints a second.
std::pair<double, double> play(Ttovra_form& form, PaintCounter& counter, double seconds) {
  int steps = 0;
  auto counting = QObject::connect(form.image_timer, &tovra::IntervalTimer::timeout, [&] { ++steps; });
  form.msec_check->setChecked(true);
  form.interval_edit->setText("1");
  counter.paints = 0;
  form.animate_right_buttonClick();
  QEventLoop loop;
  QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
  QElapsedTimer clock;
  clock.start();
  loop.exec();
  const double elapsed = double(clock.nsecsElapsed()) / 1e9;
  form.stop_buttonClick();
  QObject::disconnect(counting);
  return {steps / elapsed, counter.paints / elapsed};
}

// The child: opens every file of `dir` in a 1280 x 900 window, waits for the fitted copies, plays,
// and for linear data chooses a stretch for the whole set and waits until every copy shows it.
int play_night(int argc, char** argv, const QString& dir) {
  tovra::TovraApplication app(argc, argv);
  Ttovra_form form;
  form.resize(1280, 900);
  form.show();
  QApplication::processEvents();
  QStringList files;
  for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) files << QDir(dir).filePath(name);
  QElapsedTimer clock;
  clock.start();
  form.open_image_files(files);
  // The window goes on while the files load: the first is painted as soon as it is in.
  while (form.loading() && form.set.image_count == 0)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  form.Image_canvas->repaint();
  const double first_ms = clock.nsecsElapsed() / 1e6;
  form.finish_loading();
  const double load_ms = clock.nsecsElapsed() / 1e6;
  tovra::FittedCopies& copies = form.Image_canvas->fitted_copies();
  copies.wait();
  const double copies_ms = clock.nsecsElapsed() / 1e6;
  PaintCounter counter;
  form.Image_canvas->installEventFilter(&counter);
  play(form, counter, 1.0);  // settles
  const double cpu_before = cpu_ms();
  const auto [steps, paints] = play(form, counter, 4.0);
  const double step_cpu = (cpu_ms() - cpu_before) / (steps * 4.0);
  double stretch_ms = -1, stretch_cpu = -1;
  if (files.first().endsWith(".fits")) {
    form.set_same_stretch(true);
    copies.wait();
    clock.restart();
    const double before = cpu_ms();
    form.stretch_chosen(tovra::Stretch::from_points(1005, 1020, 1200));
    copies.wait();
    stretch_ms = clock.nsecsElapsed() / 1e6;
    stretch_cpu = cpu_ms() - before;
  }
  std::printf(
      "images %d load %.0f copies %.0f steps %.1f paints %.1f stretch %.1f peak %.0f copies_mb %.0f step_cpu "
      "%.2f stretch_cpu %.1f first %.0f\n",
      form.set.image_count, load_ms, copies_ms, steps, paints, stretch_ms, peak_mb("self"),
      copies.bytes() / 1048576.0, step_cpu, stretch_cpu, first_ms);
  return form.set.image_count == files.size() ? 0 : 1;
}

struct Night {
  int images = 0;
  double load_ms = -1, copies_ms = -1, steps = -1, paints = -1, stretch_ms = -1, peak = -1, copies_mb = -1;
  double step_cpu = -1, stretch_cpu = -1, first_ms = -1;
};

Night run_night(const QString& dir) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {"--play", dir});
  child.waitForFinished(1800000);
  const QList<QByteArray> w = child.readAllStandardOutput().simplified().split(' ');
  if (child.exitCode() != 0 || w.size() < 22) {
    std::printf("  this program failed: %s\n", child.readAllStandardError().right(2000).constData());
    return {};
  }
  return {w[1].toInt(),     w[3].toDouble(),  w[5].toDouble(),  w[7].toDouble(),
          w[9].toDouble(),  w[11].toDouble(), w[13].toDouble(), w[15].toDouble(),
          w[17].toDouble(), w[19].toDouble(), w[21].toDouble()};
}

// `count` files of `size` in `dir`: FITS frames, or JPEGs copied from four different ones.
QStringList write_night(const QString& dir, bool fits, int count, QSize size) {
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    paths << QDir(dir).filePath(QString("n%1.%2").arg(i, 3, 10, QChar('0')).arg(fits ? "fits" : "jpg"));
    const bool ok =
        fits    ? write_frame(paths.last(), size, 777 + i)
        : i < 4 ? colour_star_field(size.width(), size.height(), 777 + i).save(paths.last(), "JPEG", 90)
                : QFile::copy(paths[i % 4], paths.last());
    if (!ok) return {};
  }
  return paths;
}

bool xpa(const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess p;
  p.start(arguments.first(), arguments.mid(1));
  if (!p.waitForFinished(300000)) return false;
  if (output) *output = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// DS9 with every frame loaded, zoomed to fit, stepping with "frame next": steps a second, and the
// same number of XPA requests that change nothing ("frame" asked), whose time is XPA's own.
struct Ds9Steps {
  double steps = -1, requests = -1, peak = -1;
};

Ds9Steps ds9_steps(const QStringList& files) {
  const QString name = QString("tovraplay%1").arg(QCoreApplication::applicationPid());
  QProcess ds9;
  ds9.start("ds9", {"-xpa", "local", "-title", name, "-geometry", "1280x900"});
  if (!ds9.waitForStarted(30000)) return {};
  Ds9Steps result;
  bool ready = false;
  for (int i = 0; i < 600 && !ready; ++i) {
    QByteArray answer;
    xpa({"xpaaccess", "-n", name}, &answer);
    ready = answer.trimmed().toInt() > 0;
    if (!ready) QThread::msleep(100);
  }
  bool ok = ready;
  for (int i = 0; i < files.size() && ok; ++i) {
    if (i > 0) ok = xpa({"xpaset", "-p", name, "frame", "new"});
    ok = ok && xpa({"xpaset", "-p", name, "fits", files[i]});
  }
  ok = ok && xpa({"xpaset", "-p", name, "lock", "frame", "image"}) &&
       xpa({"xpaset", "-p", name, "zoom", "to", "fit"});
  ok = ok && xpa({"xpaset", "-p", name, "frame", "first"});
  if (ok) {
    constexpr int count = 100;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count && ok; ++i) ok = xpa({"xpaset", "-p", name, "frame", "next"});
    const double stepping = clock.nsecsElapsed() / 1e9;
    clock.restart();
    for (int i = 0; i < count && ok; ++i) ok = xpa({"xpaget", name, "frame"});
    const double asking = clock.nsecsElapsed() / 1e9;
    result = {count / stepping, count / asking, peak_mb(QString::number(ds9.processId()))};
  }
  if (ready) xpa({"xpaset", "-p", name, "exit"});
  if (!ds9.waitForFinished(20000)) {
    ds9.kill();
    ds9.waitForFinished();
  }
  return ok ? result : Ds9Steps{};
}

bool have(const char* program) {
  return QProcess::execute("sh", {"-c", QString("command -v %1 >/dev/null").arg(program)}) == 0;
}

// Opens, plays and reports one night; side by side with DS9 when `against_ds9`.
bool night(bool fits, int count, QSize size, bool against_ds9) {
  QTemporaryDir dir;
  const QStringList files = write_night(dir.path(), fits, count, size);
  if (files.isEmpty()) {
    std::printf("could not write the files\n");
    return false;
  }
  const Night ours = run_night(dir.path());
  std::printf("%d %s of %dx%d, fitted in a 1280 x 900 window:\n", count, fits ? "FITS frames" : "JPEGs",
              size.width(), size.height());
  if (ours.images != count) return false;
  std::printf(
      "  first painted %.0f ms after the open (target <= 1000), all in %.0f ms, every fitted copy made %.0f "
      "ms "
      "after the start (%.0f MB), peak %.0f MB\n",
      ours.first_ms, ours.load_ms, ours.copies_ms, ours.copies_mb, ours.peak);
  std::printf(
      "  fitted playback: %.0f steps/s (target >= 60), %.0f repaints/s, %.2f ms of processor time a step\n",
      ours.steps, ours.paints, ours.step_cpu);
  bool met = ours.steps >= 60 && ours.first_ms >= 0 && ours.first_ms <= 1000;
  if (fits) {
    std::printf("  a new stretch in every copy: %.0f ms (target < 200), %.0f ms of processor time\n",
                ours.stretch_ms, ours.stretch_cpu);
    met = met && ours.stretch_ms >= 0 && ours.stretch_ms < 200;
  }
  if (against_ds9) {
    if (!have("ds9") || !have("xpaset")) {
      std::printf("  DS9 not installed (packages saods9 and xpa-tools): no ratio\n");
    } else {
      const Ds9Steps theirs = ds9_steps(files);
      if (theirs.steps < 0) {
        std::printf("  DS9 could not be driven through XPA\n");
      } else {
        std::printf(
            "  DS9, frame next through XPA: %.0f steps/s (XPA requests alone: %.0f/s), peak %.0f MB\n",
            theirs.steps, theirs.requests, theirs.peak);
        std::printf("  steps ratio %.2f, memory ratio %.2f\n", ours.steps / theirs.steps,
                    ours.peak / theirs.peak);
      }
    }
  }
  return met;
}

// The machine's load average over the last minute, five and fifteen.
QString load_average() {
  QFile file("/proc/loadavg");
  if (!file.open(QIODevice::ReadOnly)) return "unknown";
  return QString::fromLatin1(file.readAll()).section(' ', 0, 2);
}

// A private X server for this program and DS9 alike.
bool start_x_server(QProcess& xvfb) {
  xvfb.start("sh", {"-c", "exec Xvfb -displayfd 1 -screen 0 1600x1200x24 -nolisten tcp 2>/dev/null"});
  if (!xvfb.waitForReadyRead(10000)) return false;
  const QByteArray display = xvfb.readLine().trimmed();
  if (display.isEmpty()) return false;
  qputenv("DISPLAY", ":" + display);
  qputenv("QT_QPA_PLATFORM", "xcb");
  qputenv("XPA_METHOD", "local");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && QByteArray(argv[1]) == "--play")
    return play_night(argc, argv, QString::fromLocal8Bit(argv[2]));
  // "ten" or "nights" runs one part alone; "ds9" only the 150 FITS frames beside DS9.
  const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
  bool met = true;
  if (only != "nights" && only != "ds9") {
    tovra::TovraApplication app(argc, argv);
    met = ten_pictures();
  }
  if (only == "ten") return met ? 0 : 1;
  QCoreApplication app(argc, argv);
  QProcess xvfb;
  if (!start_x_server(xvfb)) {
    std::printf("Xvfb could not be started\n");
    return 1;
  }
  std::printf("load average at the start: %s\n", qPrintable(load_average()));
  if (only == "ds9") {
    met = night(true, 150, {3000, 2000}, true);
    xvfb.terminate();
    xvfb.waitForFinished();
    return met ? 0 : 1;
  }
  met = night(false, 150, {3000, 2000}, false) && met;
  met = night(true, 150, {3000, 2000}, true) && met;
  met = night(false, 500, {1500, 1000}, false) && met;
  met = night(true, 500, {1500, 1000}, false) && met;
  std::printf("%s\n", met ? "night targets met" : "NIGHT TARGETS MISSED");
  xvfb.terminate();
  xvfb.waitForFinished();
  return met ? 0 : 1;
}
