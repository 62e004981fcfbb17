// The 16 x 16 tool-button pictures, drawn pixel by pixel so that they stay crisp at their size.
// Letters name colours (see letter_colour); '.' is transparent.

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "drawing.h"

namespace draw {

namespace {

// from_rows throws when a row differs in length from the first, but it takes any number of rows. A
// missing row would pass and give a picture 15 pixels high, so keep sixteen here.
QImage open_images() {
  return from_rows({
      "................",
      "................",
      "................",
      ".oooo...........",
      "oLYYYo..........",
      "oYyyyYoooooo....",
      "oYyyyyyyyyyo....",
      "oYyyyyyyyyyo....",
      "oYyyoooooooooooo",
      "oYyoLLLLLLLLLYo.",
      "oYoLYYYYYYYYYo..",
      "ooLYYYYYYYYYo...",
      "oLYYYYYYYYyo....",
      "oooooooooooo....",
      "................",
      "................",
  });
}

QImage floppy_disk() {
  return from_rows({
      "................",
      ".kkkkkkkkkkkkk..",
      ".kbwwwwwwwwwwbk.",
      ".kbwnnnnnnnnwbk.",
      ".kbwwwwwwwwwwbk.",
      ".kbwnnnnnnnnwbk.",
      ".kbwwwwwwwwwwbk.",
      ".kbbbbbbbbbbbbk.",
      ".kbbbbbbbbbbbbk.",
      ".kbbbsssssssbbk.",
      ".kbbbsKKsssSbbk.",
      ".kbbbsKKsssSbbk.",
      ".kbbbsKKsssSbbk.",
      ".kbbbsssssssbbk.",
      ".kkkkkkkkkkkkkk.",
      "................",
  });
}

QImage yellow_floppy_with_page() {
  QImage picture = from_rows({
      "oooooooooo......",
      "oywwwwwwyyo.....",
      "oywnnnnwyyyo....",
      "oywwwwwwyyyo....",
      "oyyyyyyyyyyo....",
      "oyyyyyyyyyyo....",
      "oyysssssyyyo....",
      "oyysKKssyyyo....",
      "oyysKKssyyyo....",
      "oyysssssyyyo....",
      "oooooooooooo....",
      "................",
      "................",
      "................",
      "................",
      "................",
  });
  const QImage page = from_rows({
      "kkkkkkk..",
      "kwwwwwkk.",
      "kwdddwkwk",
      "kwwwwwkkk",
      "kwddddddk",
      "kwwwwwwwk",
      "kwddddddk",
      "kwwwwwwwk",
      "kwdddddwk",
      "kwwwwwwwk",
      "kkkkkkkkk",
  });
  // At (7, 5) the 9 x 11 page covers columns 7 to 15 and rows 5 to 15 and ends exactly at the
  // picture's corner; a larger page or offset would be cut off.
  overlay(picture, page, 7, 5);
  return picture;
}

QImage three_windows() {
  const auto window = [](char title) {
    QImage w = from_rows({
        "kkkkkkkkkk",
        "kddddddddk",
        "kwwwwwwwwk",
        "kwwwwwwwwk",
        "kwwwwwwwwk",
        "kwwwwwwwwk",
        "kwwwwwwwwk",
        "kkkkkkkkkk",
    });
    // Repaints the eight pixels of row 1 between the black borders at x = 0 and x = 9; a grey
    // title comes out unchanged, since the rows already hold d there.
    for (int x = 1; x < 9; ++x) w.setPixelColor(x, 1, letter_colour(title));
    return w;
  };
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  overlay(picture, window('d'), 0, 1);
  overlay(picture, window('d'), 3, 4);
  // Drawn last, so it lies in front of the grey-titled ones. Its 10 x 8 pixels reach x = 15 and y
  // = 14, so another step of 3 would not fit.
  overlay(picture, window('B'), 6, 7);
  return picture;
}

QImage black_x() {
  return from_rows({
      "................",
      "................",
      "..kk.......kk...",
      "..kkk.....kkk...",
      "...kkk...kkk....",
      "....kkk.kkk.....",
      ".....kkkkk......",
      "......kkk.......",
      ".....kkkkk......",
      "....kkk.kkk.....",
      "...kkk...kkk....",
      "..kkk.....kkk...",
      "..kk.......kk...",
      "................",
      "................",
      "................",
  });
}

// Two interlocked links along the diagonal, in two shades of steel; where they cross, the upper
// link lies on top at one crossing and the lower link at the other, so that they hold each other.
QImage chain_links() {
  // Counting from 0, the dd in columns 6 and 7 of rows 6 and 7 cuts through the dark link, and the
  // KK in columns 8 and 9 of rows 8 and 9 cuts through the grey one; changing one crossing alone
  // would undo the interlocking.
  return from_rows({
      "...........ddd..",
      "..........dSSSd.",
      ".........dSd.dSd",
      "........dSd...dd",
      ".......dSd....dd",
      "......dSd....dd.",
      ".....KddK...dd..",
      "....KsddsK.dd...",
      "...KsK.dKKdd....",
      "..KsK...KKd.....",
      ".KsK....KK......",
      "KsK....KK.......",
      "KK....KK........",
      "KK...KK.........",
      ".KKKKK..........",
      "..KKK...........",
  });
}

QImage dashed_square_with_tick() {
  QImage picture = from_rows({
      "................",
      ".kk.kk.kk.kk....",
      "...........k....",
      ".k..............",
      ".k.........k....",
      "...........k....",
      ".k..............",
      ".k.........k....",
      "...........k....",
      ".k..............",
      ".k.........k....",
      "................",
      ".kk.kk.kk.kk....",
      "................",
      "................",
      "................",
  });
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(letter_colour('B'), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The right end at x = 14.2 plus half the pen width, 1.3, reaches 15.5, so the round cap still
  // fits into the 16 pixels although the tick sticks out of the square, whose right side is column
  // 11.
  painter.drawPolyline(QPolygonF({QPointF(5.5, 9.5), QPointF(8.5, 12.5), QPointF(14.2, 4.8)}));
  return picture;
}

// In both halves the arrow points left at the dashed line in column 1. The lower arrow is one
// pixel longer because the green shape's foot starts at column 8 and the blue box at column 7.
QImage left_alignment() {
  return from_rows({
      "................",
      ".K.....bbbbbbb..",
      ".......bBBBBBb..",
      ".K..k..bBnnBBb..",
      "...kkkkbBnBBBb..",
      ".K..k..bBBBBBb..",
      ".......bBBBBBb..",
      ".K.....bbbbbbb..",
      "................",
      ".K.........G....",
      "..........GgG...",
      ".K..k.....GgG...",
      "...kkkkk.GgggG..",
      ".K..k....GgggG..",
      "........GgggggG.",
      ".K......GGGGGGG.",
  });
}

// Rows 1 to 14 are used, with one empty row above and below, so the vertical flip in
// button_pictures gives a down arrow at the same height.
QImage up_arrow() {
  return from_rows({
      "................",
      ".......cc.......",
      "......cCCc......",
      ".....cCCCCc.....",
      "....cCCCCCCc....",
      "...cCCCCCCCCc...",
      "..cCCCCCCCCCCc..",
      ".cccccCCCCccccc.",
      ".....cCCCCc.....",
      ".....cCCCCc.....",
      ".....cCCCCc.....",
      ".....cCCCCc.....",
      ".....cCCCCc.....",
      ".....cCCCCc.....",
      ".....cccccc.....",
      "................",
  });
}

// The reticle needs an odd size to have a centre pixel; it sits in the top left 15 x 15.
QImage small_reticle() {
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  // The centre is pixel 7, so no pixel is more than 7 from it along an axis, and a triangle tip of
  // 9 leaves the triangles out. The bars cover distances 5 to 7, one pixel thick at 5 and three
  // beyond.
  overlay(picture, reticle({15, 1, 5, 3.5, 9, 9}), 0, 0);
  return picture;
}

}  // namespace

// Each call draws the pictures anew. draw_resources makes the file name from the name given here,
// so two equal names would write to the same file.
std::vector<std::pair<QString, QImage>> button_pictures() {
  return {
      {"open_images", open_images()},
      {"open_tva", yellow_floppy_with_page()},
      {"save_tva", floppy_disk()},
      {"export_images", three_windows()},
      {"delete_image", black_x()},
      {"chain_images", chain_links()},
      {"accept_frame", dashed_square_with_tick()},
      {"cursor", small_reticle()},
      {"align_images", left_alignment()},
      {"move_image_up", up_arrow()},
      {"move_image_down", up_arrow().mirrored(false, true)},
  };
}

}  // namespace draw
