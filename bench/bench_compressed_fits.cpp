// Loading a tile-compressed 6000 x 4000 32-bit FITS file (Rice, about 96 MB of samples) through
// the FITS decoder process, as a ratio to decoding the same bytes in this process (target: at
// most 1.5): what it costs to keep cfitsio's decompression out of the program.

#include <fitsio.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "codecs/fits_codec.h"
#include "timing.h"

namespace {

constexpr long width = 6000, height = 4000;

// A sky near 1,000 with noise and scattered stars, Rice-compressed in cfitsio's default tiles.
bool write_field(const QString& path) {
  std::vector<int> pixels(size_t(width) * height);
  quint32 seed = 12345;
  for (auto& p : pixels) {
    seed = seed * 1664525u + 1013904223u;
    p = int(1000 + (seed >> 26) + ((seed >> 8) % 4999 == 0 ? 40000 : 0));
  }
  fitsfile* file = nullptr;
  int status = 0;
  long axes[2] = {width, height};
  fits_create_file(&file, ("!" + path + "[compress R]").toLocal8Bit().constData(), &status);
  fits_create_img(file, LONG_IMG, 2, axes, &status);
  fits_write_img(file, TINT, 1, LONGLONG(pixels.size()), pixels.data(), &status);
  fits_close_file(file, &status);
  return status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath("field.fits");
  QFile file(path);
  if (!write_field(path) || !file.open(QIODevice::ReadOnly)) {
    std::printf("could not write the FITS file\n");
    return 1;
  }
  const QByteArray bytes = file.readAll();
  // Alternate the two so that both see the same state of the machine.
  std::vector<double> worker, here;
  for (int round = 0; round < 3; ++round) {
    worker.push_back(median_ms(3, [&] { tovra::decode_fits(bytes); }));
    here.push_back(median_ms(3, [&] { tovra::decode_fits_in_process(bytes); }));
  }
  const double through = *std::min_element(worker.begin(), worker.end());
  const double direct = *std::min_element(here.begin(), here.end());
  std::printf(
      "Rice-compressed FITS 6000 x 4000 32-bit (%.1f MB file): decoder process %.1f ms, in-process %.1f ms, "
      "ratio %.2f (target <= 1.5)\n",
      bytes.size() / 1e6, through, direct, through / direct);
  return 0;
}
