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
#include "colour_field.h"
#include "imaging/picture.h"
#include "timing.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath("field.jpg");
  colour_star_field(4000, 3000, 12345).save(path, "JPEG", 90);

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
