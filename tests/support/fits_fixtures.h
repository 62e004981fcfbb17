#pragma once
// FITS files for the tests, written by cfitsio itself.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// A physical value for the pixel (x, y), y counted from the top of the picture.
using PixelValue = std::function<double(int x, int y)>;

struct FitsImage {
  int bitpix = 16;
  double bzero = 0;
  double bscale = 1;
  int width = 0;
  int height = 0;
  int planes = 0;  // a third axis of this length when more than 0; plane k shows `planes_value(k)`
  PixelValue value;
  std::function<double(int plane, int x, int y)> plane_value;
  QStringList keys;           // extra cards: "KEY = value / comment" records
  bool in_extension = false;  // an empty primary HDU, the image in an IMAGE extension
};

// Writes `image` to `path` with cfitsio (the values scaled by BZERO and BSCALE as the file
// stores them) and returns `path`.  Throws std::runtime_error on failure.
QString write_fits(const QString& path, const FitsImage& image);

// Writes a FITS file with only a primary header of no data.
QString write_fits_without_image(const QString& path);

// The stored header of the first HDU with data, and its physical values top row first.
struct FitsContent {
  int bitpix = 0;
  long width = 0, height = 0;
  QStringList cards;
  std::vector<double> values;  // width * height, rows from the top
  double at(int x, int y) const { return values[size_t(y) * width + x]; }
  double key(const char* name) const;
};
FitsContent read_fits(const QString& path);
