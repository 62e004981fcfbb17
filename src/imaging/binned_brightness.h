#pragma once
// A picture's brightness reduced for a first look at the whole picture: each cell is the mean of a
// square of bin x bin pixels, read straight from the picture's samples a row of cells at a time, so
// that no full-size copy is made; and the sky level and noise over a coarse mesh of tiles, so that a
// sky that brightens towards one side (twilight, moonlight) keeps one threshold above its noise
// everywhere.

#include <QSize>
#include <vector>

#include "imaging/picture.h"
#include "imaging/sky_level.h"

namespace tovra {

class BinnedReader {
 public:
  BinnedReader(const Picture& picture, int bin);
  int bin() const { return bin_; }
  // The number of cells; a last cell of a row or column may cover fewer pixels.
  QSize size() const { return cells_; }
  // Writes the cells of row `y` to `out`: the mean brightness of each cell's pixels with data, NaN
  // for a cell with none.
  void read_row(int y, float* out);
  // The one cell (x, y).
  float cell(int x, int y);

 private:
  const Picture picture_;  // with its rows at hand
  int bin_;
  QSize cells_;
  bool plain_;  // grey integer data whose every sample holds a value
  std::vector<float> row_, sum_, count_;
};

// The sky level and noise of each tile of `tile` x `tile` cells, from a spread of its cells,
// interpolated between tile centres.
class SkyMesh {
 public:
  SkyMesh(BinnedReader& cells, double least_sigma, int tile = 64);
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
