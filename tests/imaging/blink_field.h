#pragma once
// Synthetic star fields for the imaging tests: a sky level with noise and round stars, stored the
// ways the codecs store linear data.  The noise comes from a hash of the pixel's place and the seed,
// so two fields with one seed carry the same noise and differ only where the test makes them differ.

#include <QPointF>
#include <memory>
#include <vector>

#include "imaging/picture_data.h"

namespace blink {

struct FieldStar {
  QPointF centre;
  double peak = 0;  // above the sky
};

struct Field {
  int width = 160;
  int height = 120;
  double sky = 1000;
  double noise = 10;  // standard deviation
  std::vector<FieldStar> stars;
  quint32 seed = 7;
};

// How the physical values are stored.
enum class Storage {
  u16,         // a 16-bit grey PNG: native, top row first
  fits_i16,    // FITS BITPIX 16 with BZERO 32768: big-endian, bottom row first
  fits_f32,    // FITS BITPIX -32
  u16_colour,  // a 16-bit RGBA PNG: red the value, green twice it, blue three times, alpha opaque
};

// The physical value of pixel (x, y), y from the top.
double field_value(const Field& field, int x, int y);

// The field stored as `storage` (integer storage rounds and clamps to 0 to 65535).
std::shared_ptr<tovra::PictureData> field_data(const Field& field, Storage storage);

// `width` x `height` data of `storage` holding `values` (row by row from the top).
std::shared_ptr<tovra::PictureData> small_data(int width, int height, const std::vector<double>& values,
                                               Storage storage);

}  // namespace blink
