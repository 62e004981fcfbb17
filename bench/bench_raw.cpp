// Opening a 6000 x 4000 camera raw file (a DNG of an RGGB mosaic: a sky with a gradient, stars and
// noise) through the picture container, the first display copy included, against LibRaw's own
// half-size decode (`dcraw_emu -h`, run as Debian's libraw-bin installs it) of the same file in the
// same run (target: at most 1.5 times its time), and the memory the picture holds against the
// half-size data (three 16-bit colours) plus the file (target: at most 1.2 times).  The decoded
// data is checked against the values written, less the black level.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "codecs/picture_codec.h"
#include "dng_fixture.h"
#include "imaging/picture.h"
#include "timing.h"

namespace {

constexpr int width = 6000, height = 4000;
constexpr unsigned black = 512;

// The sky as the sensor stores it: a black level, a gradient across the field, noise, stars.
unsigned stored(int x, int y) {
  quint32 seed = quint32(x) * 2654435761u ^ quint32(y) * 2246822519u;
  seed ^= seed >> 15;
  seed *= 2246822519u;
  seed ^= seed >> 13;
  const unsigned sky = 1400 + unsigned(x / 40 + y / 60);
  const unsigned star = seed % 9973 == 0 ? 12000 : 0;
  return black + sky + (seed >> 26) + star;
}

// Runs dcraw_emu with `arguments`; its wall time in milliseconds, and its peak memory.
double run_peer(const QStringList& arguments, long& peak_kb) {
  std::vector<QByteArray> bytes;
  for (const QString& a : arguments) bytes.push_back(a.toLocal8Bit());
  std::vector<char*> argv{const_cast<char*>("dcraw_emu")};
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  QElapsedTimer clock;
  clock.start();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp("dcraw_emu", argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double ms = clock.nsecsElapsed() / 1e6;
  peak_kb = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("dcraw_emu failed\n");
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  DngImage image;
  image.width = width;
  image.height = height;
  image.value = stored;
  image.black = black;
  image.white = 16383 + black;
  image.neutral = {0.5f, 1.0f, 0.7f};
  const QString path = write_dng(dir.filePath("frame.dng"), image);
  const qint64 file_bytes = QFileInfo(path).size();

  {  // The data is the mosaic less the black level.
    const tovra::Picture picture = tovra::load_picture(path);
    int wrong = 0;
    for (int y = 0; y < height; y += 7)
      for (int x = 0; x < width; x += 5) wrong += picture.data()->value(x, y) != double(stored(x, y) - black);
    if (wrong) std::printf("%d pixels differ from what was written\n", wrong);
  }

  const QSize display(1500, 1000);
  std::vector<double> ours, load_only, theirs;
  long peer_peak_kb = 0;
  for (int round = 0; round < 3; ++round) {
    ours.push_back(median_ms(3, [&] { tovra::load_picture(path).scaled(display); }));
    load_only.push_back(median_ms(3, [&] { tovra::load_picture(path); }));
    theirs.push_back(run_peer({"-h", path}, peer_peak_kb));
  }
  const double open = *std::min_element(ours.begin(), ours.end());
  const double load = *std::min_element(load_only.begin(), load_only.end());
  const double peer = *std::min_element(theirs.begin(), theirs.end());
  const tovra::Picture picture = tovra::load_picture(path);
  // Zoomed in beyond half size, the picture is shown from its full-size debayered rendering.
  const double full_size = median_ms(3, [&] { picture.raster(); });
  const double held = double(picture.held_bytes());
  const double half_size = double(width / 2) * (height / 2) * 3 * 2;
  const double allowed = half_size + double(file_bytes);
  std::printf(
      "Raw 6000 x 4000 DNG: open with first display copy %.1f ms (load alone %.1f ms), dcraw_emu -h %.1f ms, "
      "ratio %.2f (target <= 1.5)\n",
      open, load, peer, open / peer);
  std::printf("Raw full-size debayered rendering (zoom above 50 %%): %.1f ms\n", full_size);
  std::printf(
      "Raw memory: picture holds %.1f MB; half-size data %.1f MB + file %.1f MB = %.1f MB; ratio %.2f "
      "(target <= "
      "1.2); dcraw_emu -h peak %.1f MB\n",
      held / 1e6, half_size / 1e6, double(file_bytes) / 1e6, allowed / 1e6, held / allowed,
      peer_peak_kb / 1e3);
  return 0;
}
