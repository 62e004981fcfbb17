// Big sets, side by side in one run:
// - ten 6000 x 4000 16-bit FITS frames opened from an alignment file, against SAOImage DS9 loading
//   the same files into ten frames (driven through XPA): peak memory (VmHWM) and the time until
//   all are loaded and the last is shown; targets: memory ratio <= 1.0, time ratio <= 0.25;
// - 40 JPEGs of 4000 x 3000 opened at once, against one djpeg per file run one after another,
//   and the peak memory against the decoded pixel bytes (target <= 1.15); with the processor time
//   of both, the cost of the pictures' fresh memory alone, and the load again right after memory
//   was freed, since on some virtual machines memory left idle costs several times more to take
//   again (see jpegs_against_djpeg).  The load's target is the machine's limit: djpeg's decoding
//   plus that fresh memory shared by the cores, times 1.2 at most.
// - nights of 10, 150 and 500 JPEGs of 6000 x 4000 named on the command line: the first picture
//   painted within a second of the start, and the peak memory of 500 within 3 GB.
// Every load of this program runs in a fresh process (this program started again with
// --open-set), so that the peak memory measured is that load's own.  DS9 and this program are shown
// on the same private X server.

#include <fitsio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "colour_field.h"
#include "imaging/raster_memory.h"
#include "main/tovra_form.h"
#include "widgets/application.h"
#include "widgets/image_canvas.h"

namespace {

constexpr int fits_count = 10, fits_width = 6000, fits_height = 4000;
constexpr int jpeg_count = 40, jpeg_width = 4000, jpeg_height = 3000;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The peak resident memory of process `pid` ("self" for this one), in MB.
double peak_mb(const QString& pid) {
  QFile status("/proc/" + pid + "/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
  return -1;
}

// Processor time (user, system) of this process (RUSAGE_SELF) or of its waited-for children
// (RUSAGE_CHILDREN), in milliseconds.
struct Cpu {
  double user = 0, system = 0;
  double total() const { return user + system; }
  Cpu operator-(const Cpu& o) const { return {user - o.user, system - o.system}; }
};

Cpu cpu_now(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return {ms(usage.ru_utime), ms(usage.ru_stime)};
}

// ---- The child: opens one alignment file in a fresh main window and reports.

int open_set(int argc, char** argv, const QString& tvr) {
  tovra::TovraApplication app(argc, argv);
  Ttovra_form form;
  form.resize(1280, 900);
  form.show();
  QApplication::processEvents();
  QElapsedTimer clock;
  clock.start();
  const Cpu before = cpu_now(RUSAGE_SELF);
  form.read_file(tvr);
  form.finish_loading();
  form.Image_canvas->repaint();  // shown: the display copy of the last picture is made and painted
  const double ms = clock.nsecsElapsed() / 1e6;
  const Cpu used = cpu_now(RUSAGE_SELF) - before;
  const double peak = peak_mb("self");
  // Every image's fitted copy made: what stepping through the whole set needs.
  form.Image_canvas->fitted_copies().wait();
  const double copies_ms = clock.nsecsElapsed() / 1e6;
  std::printf("ms %.1f peak %.1f images %d user %.1f system %.1f copies %.1f\n", ms, peak,
              form.set.image_count, used.user, used.system, copies_ms);
  return form.set.image_count > 0 ? 0 : 1;
}

// ---- The child that starts as the program does with `count` pictures named on its command line
// (links to a few files in `dir`): the window opens, the load goes on while the first picture is
// shown.  Reports when the first picture was painted after the start, when the last joined, and
// the peak memory.

int open_pictures(int argc, char** argv, const QString& dir, int count) {
  QElapsedTimer clock;
  clock.start();
  tovra::TovraApplication app(argc, argv);
  QStringList files;
  for (int i = 0; i < count; ++i) files << QString("%1/night_%2.jpg").arg(dir).arg(i + 1, 3, 10, QChar('0'));
  Ttovra_form form(files);
  form.resize(1280, 900);
  form.show();
  double first_ms = -1;
  while (form.loading() || form.set.image_count == 0) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (first_ms < 0 && form.set.image_count > 0) {
      form.Image_canvas->repaint();
      first_ms = clock.nsecsElapsed() / 1e6;
    }
    if (!form.loading() && form.set.image_count == 0) return 1;
  }
  const double all_ms = clock.nsecsElapsed() / 1e6;
  form.Image_canvas->fitted_copies().wait();
  const double copies_ms = clock.nsecsElapsed() / 1e6;
  std::printf("first %.1f all %.1f peak %.1f images %d copies %.1f\n", first_ms, all_ms, peak_mb("self"),
              form.set.image_count, copies_ms);
  return form.set.image_count == count ? 0 : 1;
}

// ---- The child that only takes fresh memory: `count` rasters of `width` x `height` RGB888 from
// the allocator the JPEG decoder writes into, each written over once, as decoding does.  It
// tells what the memory of the pictures costs on this machine apart from decoding them.

int touch_memory(int count, int width, int height) {
  std::vector<QImage> kept;
  QElapsedTimer clock;
  clock.start();
  const Cpu before = cpu_now(RUSAGE_SELF);
  for (int i = 0; i < count; ++i) {
    kept.push_back(tovra::new_raster(width, height, QImage::Format_RGB888));
    if (kept.back().isNull()) return 1;
    std::memset(kept.back().bits(), i, size_t(kept.back().sizeInBytes()));
  }
  const double ms = clock.nsecsElapsed() / 1e6;
  const Cpu used = cpu_now(RUSAGE_SELF) - before;
  std::printf("ms %.1f user %.1f system %.1f\n", ms, used.user, used.system);
  return 0;
}

struct Load {
  double ms = -1, peak = -1;
  Cpu cpu;
  double copies_ms = -1;
};

Load run_child(const QString& tvr) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {"--open-set", tvr});
  child.waitForFinished(300000);
  const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
  if (child.exitCode() != 0 || words.size() < 12) {
    std::printf("  this program failed: %s\n", child.readAllStandardError().constData());
    return {};
  }
  return {words[1].toDouble(),
          words[3].toDouble(),
          {words[7].toDouble(), words[9].toDouble()},
          words[11].toDouble()};
}

// The wall and processor time of fresh memory taken as the JPEG pictures take it, in a child.
Load run_touch() {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {"--touch-memory"});
  child.waitForFinished(300000);
  const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
  if (child.exitCode() != 0 || words.size() < 6) return {};
  return {words[1].toDouble(), -1, {words[3].toDouble(), words[5].toDouble()}};
}

// ---- Fixtures, written with little memory so that the parent stays small.

// A camera frame: unsigned 16-bit, a sky near 1,000 with noise and scattered stars, shifted a little
// from frame to frame.
bool write_fits(const QString& path, int shift) {
  fitsfile* file = nullptr;
  int status = 0;
  long axes[2] = {fits_width, fits_height};
  fits_create_file(&file, ("!" + path).toLocal8Bit().constData(), &status);
  fits_create_img(file, USHORT_IMG, 2, axes, &status);
  std::vector<unsigned short> row(fits_width);
  quint32 seed = 12345 + shift;
  for (long y = 1; y <= fits_height && status == 0; ++y) {
    for (auto& p : row) {
      seed = seed * 1664525u + 1013904223u;
      p = (unsigned short)(1000 + (seed >> 26) + ((seed >> 8) % 4999 == 0 ? 40000 : 0));
    }
    LONGLONG first[2] = {1, y};
    fits_write_pixll(file, TUSHORT, first, fits_width, row.data(), &status);
  }
  fits_close_file(file, &status);
  return status == 0;
}

// An alignment file naming `names` in `dir`, each with a point, so that reading it cuts every
// picture to a common rectangle that keeps most of it.
QString write_set(const QString& dir, const QStringList& names, QSize size) {
  const QString path = dir + "/set.tvr";
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  QTextStream out(&file);
  const int left = size.width() / 2 - 40, top = size.height() / 2 - 40;
  out << "[main]\ncount=" << names.size() << "\nleft=" << left << "\nright=" << left << "\ntop=" << top
      << "\nbase=" << top << "\npath=" << dir << "/\n";
  for (int i = 0; i < names.size(); ++i)
    out << "[pic_" << i + 1 << "]\nname=" << names[i] << "\naligned=1\nx=" << size.width() / 2 + i % 7
        << "\ny=" << size.height() / 2 - i % 5 << "\nleft=0\ntop=0\n";
  return path;
}

// ---- DS9, driven through XPA on a unix socket.

bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess p;
  p.start(program, arguments);
  if (!p.waitForFinished(120000)) return false;
  if (output) *output = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// How many XPA servers answer to `name` (xpaaccess's exit status is that count, not success).
int xpa_servers(const QString& name) {
  QByteArray answer;
  run("xpaaccess", {"-n", name}, &answer);
  return answer.trimmed().toInt();
}

Load run_ds9(const QStringList& files, int round) {
  const QString name = QString("tovrabench%1r%2").arg(QCoreApplication::applicationPid()).arg(round);
  QProcess ds9;
  ds9.start("ds9", {"-xpa", "local", "-title", name, "-geometry", "1280x900"});
  if (!ds9.waitForStarted(30000)) return {};
  bool ready = false;
  for (int i = 0; i < 600 && !ready; ++i) {
    ready = xpa_servers(name) > 0;
    if (!ready) QThread::msleep(100);
  }
  Load load;
  if (ready) {
    QElapsedTimer clock;
    clock.start();
    bool ok = true;
    for (int i = 0; i < files.size() && ok; ++i) {
      if (i > 0) ok = run("xpaset", {"-p", name, "frame", "new"});
      ok = ok && run("xpaset", {"-p", name, "fits", files[i]});
    }
    QByteArray frames;
    ok = ok && run("xpaget", {name, "frame", "all"}, &frames);
    load.ms = clock.nsecsElapsed() / 1e6;
    load.peak = peak_mb(QString::number(ds9.processId()));
    if (!ok || frames.simplified().split(' ').size() != files.size()) load = {};
    run("xpaset", {"-p", name, "exit"});
  }
  if (!ds9.waitForFinished(10000)) {
    ds9.kill();
    ds9.waitForFinished();
  }
  return load;
}

// A private X server for both programs; stopped with the returned process.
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

bool have(const char* program) {
  return QProcess::execute("sh", {"-c", QString("command -v %1 >/dev/null").arg(program)}) == 0;
}

void fits_side_by_side(const QTemporaryDir& dir) {
  QStringList names, paths;
  for (int i = 0; i < fits_count; ++i) {
    names << QString("frame_%1.fits").arg(i + 1);
    paths << dir.filePath(names.last());
    if (!write_fits(paths.last(), i)) {
      std::printf("could not write the FITS files\n");
      return;
    }
  }
  const QString tvr = write_set(dir.path(), names, {fits_width, fits_height});
  const double data_mb = fits_count * double(fits_width) * fits_height * 2 / (1 << 20);
  const bool ds9 = have("ds9") && have("xpaset") && have("xpaaccess");
  std::vector<double> our_ms, our_peak, ds9_ms, ds9_peak;
  for (int round = 0; round < 3; ++round) {
    const Load ours = run_child(tvr);
    if (ours.ms < 0) return;
    our_ms.push_back(ours.ms);
    our_peak.push_back(ours.peak);
    if (!ds9) continue;
    const Load theirs = run_ds9(paths, round);
    if (theirs.ms < 0) {
      std::printf("  DS9 could not be driven through XPA\n");
      return;
    }
    ds9_ms.push_back(theirs.ms);
    ds9_peak.push_back(theirs.peak);
  }
  std::printf("Ten 6000 x 4000 16-bit FITS (%.0f MB of data) from an alignment file:\n", data_mb);
  std::printf("  this program: %.0f ms, peak %.0f MB (%.2f x the data)\n", median(our_ms), median(our_peak),
              median(our_peak) / data_mb);
  if (!ds9) {
    std::printf("  DS9 not installed (packages saods9 and xpa-tools): no ratios\n");
    return;
  }
  std::printf("  DS9:          %.0f ms, peak %.0f MB\n", median(ds9_ms), median(ds9_peak));
  std::printf("  memory ratio %.2f (target <= 1.0), time ratio %.2f (target <= 0.25)\n",
              median(our_peak) / median(ds9_peak), median(our_ms) / median(ds9_ms));
}

// A night of camera frames named on the command line: the first is painted within a second
// whatever the count, and the memory stays bounded as the set grows past the budget of decoded
// pictures (a quarter of this machine's memory).
void night_of_jpegs(const QTemporaryDir& dir) {
  constexpr int width = 6000, height = 4000;
  for (int k = 0; k < 4; ++k)
    if (!colour_star_field(width, height, 901 + k)
             .save(dir.filePath(QString("seed_%1.jpg").arg(k)), "JPEG", 90))
      return;
  std::printf("Nights of 6000 x 4000 JPEGs named on the command line (the window opens at once):\n");
  int made = 0;
  for (const int count : {10, 150, 500}) {
    for (; made < count; ++made) {
      const QString seed = dir.filePath(QString("seed_%1.jpg").arg(made % 4));
      const QString link = dir.filePath(QString("night_%1.jpg").arg(made + 1, 3, 10, QChar('0')));
      if (::link(QFile::encodeName(seed).constData(), QFile::encodeName(link).constData()) != 0) return;
    }
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {"--open-pictures", dir.path(), QString::number(count)});
    child.waitForFinished(900000);
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    if (child.exitCode() != 0 || words.size() < 10) {
      std::printf("  %d frames: this program failed: %s\n", count, child.readAllStandardError().constData());
      return;
    }
    const double pixels_mb = count * double(width) * height * 3 / (1 << 20);
    std::printf(
        "  %3d frames (%.0f MB decoded): first painted %.0f ms (target <= 1000), all in %.0f ms, "
        "every fitted copy made %.0f ms, peak %.0f MB%s\n",
        count, pixels_mb, words[1].toDouble(), words[3].toDouble(), words[9].toDouble(), words[5].toDouble(),
        count == 500 ? " (target <= 3072)" : "");
  }
}

void jpegs_against_djpeg(const QTemporaryDir& dir) {
  QStringList names, paths;
  for (int k = 0; k < 4; ++k)
    if (!colour_star_field(jpeg_width, jpeg_height, 777 + k)
             .save(dir.filePath(QString("seed_%1.jpg").arg(k)), "JPEG", 90))
      return;
  for (int i = 0; i < jpeg_count; ++i) {
    names << QString("shot_%1.jpg").arg(i + 1, 2, 10, QChar('0'));
    paths << dir.filePath(names.last());
    QFile::copy(dir.filePath(QString("seed_%1.jpg").arg(i % 4)), paths.last());
  }
  const QString tvr = write_set(dir.path(), names, {jpeg_width, jpeg_height});
  const double pixel_mb = jpeg_count * double(jpeg_width) * jpeg_height * 3 / (1 << 20);
  const bool djpeg = have("djpeg");
  // Some virtual machines hand memory that has lain free for a few seconds back to the machine
  // under them (free page reporting); taking such memory again costs several times what memory
  // freed a moment ago costs, and a load of these pictures takes over a gigabyte.  Each round
  // therefore loads the set twice: after the memory has been idle, and right after another
  // process gave back as much memory as the pictures take; and it measures that memory alone.
  constexpr unsigned long idle_ms = 4000;
  std::vector<double> our_ms, our_peak, our_user, our_system, our_copies, warm_ms, djpeg_ms, djpeg_cpu,
      touch_ms;
  for (int round = 0; round < 3; ++round) {
    QThread::msleep(idle_ms);
    const Load ours = run_child(tvr);
    if (ours.ms < 0) return;
    our_ms.push_back(ours.ms);
    our_peak.push_back(ours.peak);
    our_user.push_back(ours.cpu.user);
    our_system.push_back(ours.cpu.system);
    our_copies.push_back(ours.copies_ms);
    QThread::msleep(idle_ms);
    touch_ms.push_back(run_touch().ms);
    const Load warm = run_child(tvr);
    if (warm.ms < 0) return;
    warm_ms.push_back(warm.ms);
    if (!djpeg) continue;
    QElapsedTimer clock;
    clock.start();
    const Cpu before = cpu_now(RUSAGE_CHILDREN);
    for (const QString& path : paths) QProcess::execute("djpeg", {"-outfile", "/dev/null", path});
    djpeg_ms.push_back(clock.nsecsElapsed() / 1e6);
    djpeg_cpu.push_back((cpu_now(RUSAGE_CHILDREN) - before).total());
  }
  std::printf("40 JPEGs of 4000 x 3000 (%.0f MB of decoded pixels) from an alignment file:\n", pixel_mb);
  std::printf("  this program: %.0f ms, peak %.0f MB: memory ratio %.2f (target <= 1.15)\n", median(our_ms),
              median(our_peak), median(our_peak) / pixel_mb);
  std::printf("    processor time %.0f ms user, %.0f ms system; every fitted copy made at %.0f ms\n",
              median(our_user), median(our_system), median(our_copies));
  std::printf("    right after memory was freed: %.0f ms\n", median(warm_ms));
  std::printf("  fresh memory alone, %.0f MB written once as the decoder writes it: %.0f ms (%.2f ms a MB)\n",
              pixel_mb, median(touch_ms), median(touch_ms) / pixel_mb);
  if (djpeg) {
    std::printf(
        "  djpeg one file after another: %.0f ms (%.0f ms processor time): time ratio %.2f; "
        "right after memory was freed %.2f\n",
        median(djpeg_ms), median(djpeg_cpu), median(our_ms) / median(djpeg_ms),
        median(warm_ms) / median(djpeg_ms));
    // Decoding as djpeg does plus taking the pictures' memory, shared evenly by the cores, is the
    // least this load can take here; where fresh memory is slow the ratio target lies below it.
    const double cores = std::max(1, QThread::idealThreadCount());
    const double least = (median(djpeg_cpu) + median(touch_ms)) / cores / median(djpeg_ms);
    std::printf("  least ratio on %.0f cores at djpeg's decoding and this fresh-memory cost: %.2f\n", cores,
                least);
    std::printf("  the load against that least: %.2f (target <= 1.2); right after memory was freed %.2f\n",
                median(our_ms) / median(djpeg_ms) / least, median(warm_ms) / median(djpeg_ms) / least);
    // Where the machine under a virtual one hands it memory a page at a time whatever the number
    // of cores asking, the fresh memory is not shared by the cores.
    const double serial = (median(djpeg_cpu) / cores + median(touch_ms)) / median(djpeg_ms);
    std::printf(
        "  least ratio with the fresh memory taken by one core at a time: %.2f; the load against it %.2f\n",
        serial, median(our_ms) / median(djpeg_ms) / serial);
  } else
    std::printf("  djpeg not installed (package libjpeg-turbo-progs): no time ratio\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && QByteArray(argv[1]) == "--open-set")
    return open_set(argc, argv, QString::fromLocal8Bit(argv[2]));
  if (argc == 4 && QByteArray(argv[1]) == "--open-pictures")
    return open_pictures(argc, argv, QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
  if (argc == 2 && QByteArray(argv[1]) == "--touch-memory")
    return touch_memory(jpeg_count, jpeg_width, jpeg_height);
  QCoreApplication app(argc, argv);
  QProcess xvfb;
  if (!start_x_server(xvfb)) {
    std::printf("Xvfb could not be started\n");
    return 1;
  }
  // "fits", "jpeg" or "night" runs one of the comparisons alone.
  const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  // BENCH_KEEP=1 leaves the files of the JPEG loads in place, for looking at one load under a
  // profiler.
  const auto keep_if_asked = [](QTemporaryDir& dir) {
    if (!qEnvironmentVariableIsSet("BENCH_KEEP")) return;
    dir.setAutoRemove(false);
    std::printf("files kept in %s\n", qPrintable(dir.path()));
  };
  if (only.isEmpty() || only == "night") {
    QTemporaryDir dir;
    keep_if_asked(dir);
    night_of_jpegs(dir);
  }
  if (only.isEmpty() || only == "fits") {
    QTemporaryDir dir;
    fits_side_by_side(dir);
  }
  if (only.isEmpty() || only == "jpeg") {
    QTemporaryDir dir;
    keep_if_asked(dir);
    jpegs_against_djpeg(dir);
  }
  xvfb.terminate();
  xvfb.waitForFinished();
  return 0;
}
