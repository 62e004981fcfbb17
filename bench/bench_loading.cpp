// Loading a 4000 x 3000 JPEG through the picture container, as a ratio to libjpeg-turbo's own
// djpeg decoding the same file in the same run (target: at most 1.2).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "codecs/picture_codec.h"
#include "imaging/picture.h"
#include "timing.h"

namespace {

QImage star_field(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  quint32 seed = 12345;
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath("field.jpg");
  star_field(4000, 3000).save(path, "JPEG", 90);

  const double ours = median_ms(7, [&] { tovra::load_picture(path); });
  double djpeg = -1;
  if (QProcess::execute("sh", {"-c", "command -v djpeg >/dev/null"}) == 0) {
    // djpeg writes its output to /dev/null, so the time is decoding plus process start.
    djpeg = median_ms(7, [&] { QProcess::execute("djpeg", {"-outfile", "/dev/null", path}); });
  }
  std::printf("JPEG 4000 x 3000: load %.1f ms", ours);
  if (djpeg > 0)
    std::printf(", djpeg %.1f ms, ratio %.2f (target <= 1.2)\n", djpeg, ours / djpeg);
  else
    std::printf(" (djpeg not installed: package libjpeg-turbo-progs)\n");
  return 0;
}
