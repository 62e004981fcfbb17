/*
 * Turns rows of letters into images, lays images over one another and reduces them to sixteen
 * colours. from_rows asks letter_colour about each letter but the dot. on_white_16_colours
 * flattens a picture with overlay before nearest_classic picks a palette index for each pixel.
 * Random::normal stands apart and works on the generator's own state.
 */
#include "drawing.h"

#include <QPainter>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace draw {

namespace {

// The classic 16-colour palette that the glyph bitmaps and the icons were designed for.
const QRgb classic_palette[16] = {0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080,
                                  0xff008080, 0xffc0c0c0, 0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00,
                                  0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};

// Compares squared distances in RGB and ignores alpha. On a tie the lower index wins: 0x404040 is
// 12288 from both black and 0x808080, and becomes black.
int nearest_classic(QRgb colour) {
  int best = 0, best_distance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const int dr = qRed(colour) - qRed(classic_palette[i]);
    const int dg = qGreen(colour) - qGreen(classic_palette[i]);
    const int db = qBlue(colour) - qBlue(classic_palette[i]);
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) best = i, best_distance = distance;
  }
  return best;
}

}  // namespace

QColor letter_colour(char letter) {
  switch (letter) {
    case 'k':
      return QColor(0x00, 0x00, 0x00);  // black
    case 'K':
      return QColor(0x40, 0x40, 0x40);  // dark grey
    case 'd':
      return QColor(0x80, 0x80, 0x80);  // grey
    case 's':
      return QColor(0xc0, 0xc0, 0xc0);  // silver
    case 'S':
      return QColor(0xe8, 0xe8, 0xe8);  // light silver
    case 'w':
      return QColor(0xff, 0xff, 0xff);  // white
    case 'R':
      return QColor(0xff, 0x00, 0x00);  // red
    case 'r':
      return QColor(0x80, 0x00, 0x00);  // dark red
    case 'o':
      return QColor(0x80, 0x60, 0x00);  // folder outline
    case 'y':
      return QColor(0xe0, 0xb0, 0x10);  // folder shade
    case 'Y':
      return QColor(0xff, 0xe0, 0x60);  // folder
    case 'L':
      return QColor(0xff, 0xf4, 0xb8);  // folder highlight
    case 'B':
      return QColor(0x20, 0x60, 0xe0);  // blue
    case 'b':
      return QColor(0x10, 0x28, 0x78);  // navy
    case 'n':
      return QColor(0x90, 0xb8, 0xf0);  // light blue
    case 'C':
      return QColor(0x30, 0xd8, 0xf0);  // cyan
    case 'c':
      return QColor(0x00, 0x68, 0x80);  // dark teal
    case 'g':
      return QColor(0x30, 0xb0, 0x30);  // green
    case 'G':
      return QColor(0x10, 0x60, 0x10);  // dark green
    default:
      // from_rows skips the dot before it calls here, so a dot passed directly throws as well.
      throw std::invalid_argument(std::string("no colour for letter ") + letter);
  }
}

QImage from_rows(std::initializer_list<const char*> rows) {
  // The first row sets the width, so the list must not be empty.
  const int width = int(std::strlen(*rows.begin()));
  QImage picture(width, int(rows.size()), QImage::Format_ARGB32);
  // A new QImage has undefined pixels, and the dots below are skipped, not written.
  picture.fill(Qt::transparent);
  int y = 0;
  for (const char* row : rows) {
    if (int(std::strlen(row)) != width) throw std::invalid_argument(std::string("uneven row: ") + row);
    for (int x = 0; x < width; ++x)
      if (row[x] != '.') picture.setPixelColor(x, y, letter_colour(row[x]));
    ++y;
  }
  return picture;
}

void overlay(QImage& base, const QImage& layer, int x, int y) {
  QPainter painter(&base);
  painter.drawImage(x, y, layer);
}

QImage on_white_16_colours(const QImage& picture) {
  // Flattening on opaque white first makes soft edges blend into white before they are matched.
  QImage flat(picture.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  overlay(flat, picture, 0, 0);
  QImage indexed(picture.size(), QImage::Format_Indexed8);
  // The table has to be in place first: in this format setPixel takes a palette index and rejects
  // one outside the table.
  indexed.setColorTable(QList<QRgb>(std::begin(classic_palette), std::end(classic_palette)));
  for (int y = 0; y < flat.height(); ++y)
    for (int x = 0; x < flat.width(); ++x) indexed.setPixel(x, y, nearest_classic(flat.pixel(x, y)));
  return indexed;
}

double Random::normal() {
  // Box-Muller: two uniform numbers give one normal number.
  const double u = uniform(), v = uniform();
  // uniform() never returns 0, so the logarithm stays finite: the smallest u, 0.5 / 2^32, limits
  // the result to about 6.8 either way. Each call takes two numbers from the engine, which shifts
  // whatever is drawn after it.
  return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
}

}  // namespace draw
