// Reading the exposure time stamp as a picture joins the set, against loading the picture itself:
// 6000 x 4000 16-bit FITS (header cards), a 16-bit TIFF and a JPEG of that size (EXIF through
// Exiv2 from the file's bytes).  Target: the reading adds at most 1% to the loading.

#include <fitsio.h>

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "codecs/picture_codec.h"
#include "colour_field.h"
#include "imaging/picture.h"
#include "review/time_caption.h"
#include "timing.h"

namespace {

constexpr int width = 6000, height = 4000;

bool write_fits(const QString& path) {
  fitsfile* file = nullptr;
  int status = 0;
  long axes[2] = {width, height};
  fits_create_file(&file, ("!" + path).toLocal8Bit().constData(), &status);
  fits_create_img(file, USHORT_IMG, 2, axes, &status);
  char date[] = "2024-03-01T22:10:30.5", comment[] = "";
  double exposure = 30;
  fits_write_key(file, TSTRING, "DATE-OBS", date, comment, &status);
  fits_write_key(file, TDOUBLE, "EXPTIME", &exposure, comment, &status);
  std::vector<unsigned short> row(width);
  quint32 seed = 12345;
  for (long y = 1; y <= height && status == 0; ++y) {
    for (auto& p : row) {
      seed = seed * 1664525u + 1013904223u;
      p = (unsigned short)(1000 + (seed >> 26));
    }
    LONGLONG first[2] = {1, y};
    fits_write_pixll(file, TUSHORT, first, width, row.data(), &status);
  }
  fits_close_file(file, &status);
  return status == 0;
}

void measure(const char* label, const QString& path) {
  const double load = median_ms(5, [&] { tovra::load_picture(path); });
  const tovra::Picture picture = tovra::load_picture(path);
  bool stamped = false;
  const double read = median_ms(21, [&] { stamped = tovra::picture_exposure_time(picture).has_value(); });
  std::printf("%s %d x %d: load %.1f ms, time stamp %.3f ms%s, ratio %.4f (target <= 0.01)\n", label, width,
              height, load, read, stamped ? "" : " (none in the file)", read / load);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString fits = dir.filePath("frame.fits");
  if (!write_fits(fits)) return 1;
  measure("FITS 16-bit", fits);
  QImage grey(width, height, QImage::Format_Grayscale16);
  grey.fill(1000);
  const QString tiff = dir.filePath("frame.tif");
  grey.save(tiff, "TIFF");
  measure("TIFF 16-bit", tiff);
  const QString jpeg = dir.filePath("frame.jpg");
  colour_star_field(width, height, 12345).save(jpeg, "JPEG", 90);
  measure("JPEG", jpeg);
  return 0;
}
