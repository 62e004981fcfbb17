#pragma once
// Helpers shared by the drawings of the program's own pictures.

#include <QImage>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

namespace draw {

// The colour of a letter in the pixel rows of a drawing; '.' is transparent.
QColor letter_colour(char letter);
// A picture drawn from rows of letters, one letter per pixel, all rows of one length.
QImage from_rows(std::initializer_list<const char*> rows);
// Draws `layer` over `base` with its top left corner at (x, y); transparent pixels are left out.
void overlay(QImage& base, const QImage& layer, int x, int y);
// The picture on a white background, reduced to the 16 colours of the classic palette, as the
// glyph bitmaps hold it (white is their transparent colour).
QImage on_white_16_colours(const QImage& picture);

// Random numbers that are the same on every machine and library: the engine is standard and the
// distributions are our own.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  double uniform() { return (engine_() + 0.5) / 4294967296.0; }  // in (0, 1)
  double uniform(double low, double high) { return low + (high - low) * uniform(); }
  double normal();  // mean 0, deviation 1

 private:
  std::mt19937 engine_;
};

// How a reticle is drawn: all lengths in pixels from its centre pixel.
struct ReticleShape {
  int size;            // width and height of the picture
  int bar_half_width;  // the bars are 2 * bar_half_width + 1 pixels thick
  int bar_inner;       // distance of a bar's pointed inner end from the centre
  double ring_radius;  // the dotted ring
  int triangle_tip;    // distance of a triangle's tip from the centre
  int triangle_base;   // distance of a triangle's base from the centre
};
// The red reticle: four bars pointing inwards, a dotted dark-red ring and four small triangles
// inside it pointing at the centre, which is the pixel (size / 2, size / 2).
QImage reticle(const ReticleShape& shape);
// The reticle as the program's icon at `size` pixels square, for the desktop's icon theme.
QImage reticle_icon(int size);

// The tool-button pictures by file name (without ".png").
std::vector<std::pair<QString, QImage>> button_pictures();
// The eye with a blue iris.
QImage window_icon();
// The 520 x 420 title picture.
QImage splash();

}  // namespace draw
