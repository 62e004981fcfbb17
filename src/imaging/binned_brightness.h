#pragma once
// A reduced copy of a picture's brightness for a first look at a whole picture: each cell is the
// mean of a square of bin x bin pixels, read once straight from the picture's samples, and the
// sky level and noise are measured over a coarse mesh of tiles so that a sky that brightens
// towards one side (twilight, moonlight) keeps one threshold above its noise everywhere.

#include <cstddef>
#include <vector>

#include "imaging/sky_level.h"

namespace tovra {

class Picture;

struct BinnedBrightness {
  int bin = 1;
  int width = 0, height = 0;  // in cells; a last cell of a row or column may cover fewer pixels
  std::vector<float> values;  // the mean brightness of each cell's pixels with data; NaN for none

  float at(int x, int y) const { return values[size_t(y) * width + x]; }
};

BinnedBrightness bin_brightness(const Picture& picture, int bin);

// The sky level and noise of each tile of `tile` x `tile` cells, interpolated between tile centres.
class SkyMesh {
 public:
  SkyMesh(const BinnedBrightness& cells, double least_sigma, int tile = 64);
  // The sky at cell (x, y).
  SkyLevel at(int x, int y) const;
  // For each tile, row by row, the least of background + sigmas * sigma over it and the tiles
  // around it: no cell of the tile has a lower threshold, so most of the sky is passed over at once.
  std::vector<float> tile_floors(double sigmas) const;
  int tile_of(int x, int y) const { return (y / tile_) * columns_ + x / tile_; }

 private:
  int tile_, columns_, rows_;
  std::vector<SkyLevel> levels_;
};

}  // namespace tovra
