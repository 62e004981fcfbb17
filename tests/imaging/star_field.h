#pragma once
// Synthetic star fields for the star finding tests: Gaussian stars with known sub-pixel centres
// on a sky with normal noise, as 16-bit grey data.

#include <QPointF>
#include <QRect>
#include <memory>
#include <vector>

#include "imaging/picture_data.h"

struct FieldStar {
  QPointF centre;  // in sky coordinates; pixel (x, y) of a frame at `origin` has its centre at
                   // origin + (x + 0.5, y + 0.5)
  double peak = 1000;
  double sigma = 1.3;
};

struct SkyFrame {
  QRect area;  // the part of the sky the frame shows: its top left corner and size in pixels
  double sky = 1000;
  double noise = 10;
  unsigned seed = 1;
  std::vector<FieldStar> stars;
  std::vector<QPoint> hot_pixels;  // frame pixels set to the greatest value
};

// The frame rendered as u16 data; stars brighter than the range are cut flat at 65535.
std::shared_ptr<tovra::PictureData> render_frame(const SkyFrame& frame);

// How a frame's samples are stored, as the picture files give them.
enum class Storage {
  u16,             // a 16-bit PNG or TIFF
  fits_i16,        // a 16-bit FITS image: signed, BZERO 32768, big-endian, bottom row first
  f32_with_gap,    // 32-bit floats with a band of no data (NaN), as a cut beyond the picture leaves
  i32_with_blank,  // 32-bit integers with a band of BLANK values, brighter than any star
  colour_u16,      // red, green, blue and alpha
};

// The columns that hold no data in the storages that have a gap.
constexpr int gap_left = 20, gap_right = 40;

// The u16 frame `data` stored as `storage`.
std::shared_ptr<tovra::PictureData> stored_as(const tovra::PictureData& data, Storage storage);

// `count` stars spread evenly at random over `area`, with few bright and many faint ones.
std::vector<FieldStar> random_stars(const QRectF& area, int count, unsigned seed);
