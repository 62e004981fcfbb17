#pragma once
// A camera frame for the playback benchmarks, written as FITS with little memory: unsigned
// 16-bit, a sky near 1,000 with noise and scattered stars, the same for the same `seed`.

#include <fitsio.h>

#include <QSize>
#include <QString>
#include <vector>

inline bool write_frame(const QString& path, QSize size, quint32 seed) {
  fitsfile* file = nullptr;
  int status = 0;
  long axes[2] = {size.width(), size.height()};
  fits_create_file(&file, ("!" + path).toLocal8Bit().constData(), &status);
  fits_create_img(file, USHORT_IMG, 2, axes, &status);
  std::vector<unsigned short> row(size_t(size.width()));
  for (long y = 1; y <= size.height() && status == 0; ++y) {
    for (auto& p : row) {
      seed = seed * 1664525u + 1013904223u;
      p = (unsigned short)(1000 + (seed >> 26) + ((seed >> 8) % 4999 == 0 ? 40000 : 0));
    }
    LONGLONG first[2] = {1, y};
    fits_write_pixll(file, TUSHORT, first, size.width(), row.data(), &status);
  }
  fits_close_file(file, &status);
  return status == 0;
}
