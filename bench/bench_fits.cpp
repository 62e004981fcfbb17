// Loading a 6000 x 4000 16-bit FITS file through the picture container, display stretch included,
// as a ratio to cfitsio's own fits_read_pix of the same file in the same run (target: at most 1.5).

#include <fitsio.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "codecs/picture_codec.h"
#include "imaging/picture.h"
#include "timing.h"

namespace {

constexpr long width = 6000, height = 4000;

// A camera frame: unsigned 16-bit (BZERO 32768), a sky near 1,000 with noise and scattered stars.
bool write_field(const QString& path) {
  std::vector<unsigned short> pixels(size_t(width) * height);
  quint32 seed = 12345;
  for (auto& p : pixels) {
    seed = seed * 1664525u + 1013904223u;
    p = (unsigned short)(1000 + (seed >> 26) + ((seed >> 8) % 4999 == 0 ? 40000 : 0));
  }
  fitsfile* file = nullptr;
  int status = 0;
  long axes[2] = {width, height};
  fits_create_file(&file, ("!" + path).toLocal8Bit().constData(), &status);
  fits_create_img(file, USHORT_IMG, 2, axes, &status);
  fits_write_img(file, TUSHORT, 1, LONGLONG(pixels.size()), pixels.data(), &status);
  fits_close_file(file, &status);
  return status == 0;
}

// What cfitsio itself does: open the file and read every pixel as unsigned 16-bit values.
void cfitsio_read(const QString& path) {
  fitsfile* file = nullptr;
  int status = 0;
  fits_open_image(&file, path.toLocal8Bit().constData(), READONLY, &status);
  std::vector<unsigned short> pixels(size_t(width) * height);
  LONGLONG first[2] = {1, 1};
  fits_read_pixll(file, TUSHORT, first, LONGLONG(pixels.size()), nullptr, pixels.data(), nullptr, &status);
  fits_close_file(file, &status);
  if (status) std::printf("cfitsio failed: %d\n", status);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath("field.fits");
  if (!write_field(path)) {
    std::printf("could not write the FITS file\n");
    return 1;
  }
  // Alternate the two so that both see the same state of the file cache.
  std::vector<double> ours, theirs;
  for (int round = 0; round < 3; ++round) {
    ours.push_back(median_ms(3, [&] { tovra::load_picture(path); }));
    theirs.push_back(median_ms(3, [&] { cfitsio_read(path); }));
  }
  const double load = *std::min_element(ours.begin(), ours.end());
  const double read = *std::min_element(theirs.begin(), theirs.end());
  std::printf(
      "FITS 6000 x 4000 16-bit: load with stretch %.1f ms, fits_read_pix %.1f ms, ratio %.2f (target <= "
      "1.5)\n",
      load, read, load / read);
  return 0;
}
