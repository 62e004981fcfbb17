// Exporting 100 frames of 1024 x 768 as an animated GIF, grey and colour: the time a frame (target:
// 100 ms, a 100-frame export within ten seconds; giflib's LZW coding of sky noise alone takes about
// half of it) and the growth of the peak memory between the 5th and the 100th frame (target: under
// 4 MiB, the writer streams every frame).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

#include "codecs/gif_animation_writer.h"

namespace {

constexpr int width = 1024, height = 768, frames = 100;

// A star field with sky noise that moves a little from frame to frame; coloured stars and a reddish
// nebula for the colour run.
QImage sky_frame(int index, bool colour) {
  QImage image(width, height, QImage::Format_RGB32);
  quint32 seed = 977u * index + 1;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int sky = 20 + int(seed >> 28);
      const bool star = (seed >> 8) % 2000 == 0;
      const int dx = x - width / 2, dy = y - height / 2;
      const int nebula = colour ? std::max(0, 120 - (dx * dx + dy * dy) / 800) : 0;
      row[x] = star ? qRgb(255, colour ? 230 : 255, colour ? 190 : 255)
                    : qRgb(sky + nebula, sky + nebula / 3, sky + (colour ? 6 + nebula / 2 : 0));
    }
  }
  return image;
}

// The peak resident memory of this process so far, in KiB.
long peak_memory_kib() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return 0;
}

bool run(const QString& path, bool colour, double target_ms) {
  tovra::GifAnimationWriter writer(path, QSize(width, height), 100);
  double writing_ms = 0;
  long peak_after_five = 0;
  for (int i = 0; i < frames; ++i) {
    const QImage frame = sky_frame(i, colour);
    QElapsedTimer clock;
    clock.start();
    writer.add_frame(frame);
    writing_ms += clock.nsecsElapsed() / 1e6;
    if (i == 4) peak_after_five = peak_memory_kib();
  }
  writer.finish();
  const double per_frame = writing_ms / frames;
  const long growth = peak_memory_kib() - peak_after_five;
  std::printf(
      "%s: %.1f ms a frame (target %.0f), peak memory +%ld KiB after frame 5 (target < 4096), %lld KiB "
      "file\n",
      colour ? "colour" : "grey", per_frame, target_ms, growth, QFile(path).size() / 1024);
  return per_frame <= target_ms && growth < 4096;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const bool grey_ok = run(dir.filePath("grey.gif"), false, 100);
  const bool colour_ok = run(dir.filePath("colour.gif"), true, 100);
  return grey_ok && colour_ok ? 0 : 1;
}
