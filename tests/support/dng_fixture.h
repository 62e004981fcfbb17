#pragma once
// Small camera raw files for the tests: DNG images of a colour filter mosaic, written with libtiff.

#include <QString>
#include <array>
#include <functional>

struct DngImage {
  int width = 0;
  int height = 0;
  std::array<unsigned char, 4> pattern{0, 1, 1, 2};  // colours of (0,0), (1,0), (0,1), (1,1): 0 R, 1 G, 2 B
  std::function<unsigned(int x, int y)> value;       // the stored value of pixel (x, y), y from the top
  unsigned black = 0;
  unsigned white = 65535;
  std::array<float, 3> neutral{1, 1, 1};  // AsShotNeutral
  QString date_time;                      // "YYYY:MM:DD hh:mm:ss", none when empty
  double exposure = 0;                    // seconds, none when 0
  bool linear_rgb = false;                // a linear DNG: red, green and blue of `value` each, no mosaic
};

// Writes `image` to `path` as an uncompressed DNG and returns `path`.  Throws std::runtime_error.
QString write_dng(const QString& path, const DngImage& image);
