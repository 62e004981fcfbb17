// Enhanced metafile playback: after the framing is checked, each record is read with bounds
// checks and drawn through the device context shared with the Windows metafile player.
// Records this player does not know (EMF+ comments among them) are skipped.

#include <bit>
#include <cmath>

#include "codecs/metafile/dib.h"
#include "codecs/metafile/emf_layout.h"
#include "codecs/metafile/gdi_canvas.h"
#include "codecs/metafile/metafile_bytes.h"
#include "imaging/picture_limits.h"

namespace tovra {

namespace {

// The numbers are the record types as stored in the file. The run from polybezier16 to
// polylineto16 has the same order as polybezier to polylineto, which poly depends on to map one
// onto the other.
enum Record : uint32_t {
  polybezier = 2,
  polygon = 3,
  polyline = 4,
  polybezierto = 5,
  polylineto = 6,
  polypolyline = 7,
  polypolygon = 8,
  setwindowextex = 9,
  setwindoworgex = 10,
  setviewportextex = 11,
  setviewportorgex = 12,
  eof = 14,
  setpixelv = 15,
  setmapmode = 17,
  setbkmode = 18,
  setpolyfillmode = 19,
  settextalign = 22,
  settextcolor = 24,
  setbkcolor = 25,
  offsetcliprgn = 26,
  movetoex = 27,
  excludecliprect = 29,
  intersectcliprect = 30,
  scaleviewportextex = 31,
  scalewindowextex = 32,
  savedc = 33,
  restoredc = 34,
  setworldtransform = 35,
  modifyworldtransform = 36,
  selectobject = 37,
  createpen = 38,
  createbrushindirect = 39,
  deleteobject = 40,
  anglearc = 41,
  ellipse = 42,
  rectangle = 43,
  roundrect = 44,
  arc = 45,
  chord = 46,
  pie = 47,
  createpalette = 49,
  lineto = 54,
  arcto = 55,
  polydraw = 56,
  setarcdirection = 57,
  beginpath = 59,
  endpath = 60,
  closefigure = 61,
  fillpath = 62,
  strokeandfillpath = 63,
  strokepath = 64,
  selectclippath = 67,
  abortpath = 68,
  fillrgn = 71,
  paintrgn = 74,
  extselectcliprgn = 75,
  bitblt = 76,
  stretchblt = 77,
  setdibitstodevice = 80,
  stretchdibits = 81,
  extcreatefontindirectw = 82,
  exttextouta = 83,
  exttextoutw = 84,
  polybezier16 = 85,
  polygon16 = 86,
  polyline16 = 87,
  polybezierto16 = 88,
  polylineto16 = 89,
  polypolyline16 = 90,
  polypolygon16 = 91,
  polydraw16 = 92,
  createmonobrush = 93,
  createdibpatternbrushpt = 94,
  extcreatepen = 95,
  alphablend = 114,
};

// The largest number of points a record may hold is bounded by its size, which is checked
// before any point is read; this only keeps counts in int.
constexpr uint32_t max_count = 1u << 26;

// The float is stored as its bit pattern, so the word is reinterpreted and not converted. The
// result can be infinite or not a number, which callers test before drawing.
float f32(ByteView r, qsizetype at) {
  return std::bit_cast<float>(r.u32(at));
}

QPointF pointl(ByteView r, qsizetype at) {
  return QPointF(r.i32(at), r.i32(at + 4));
}

// Reads a count and checks that its items fit in the record before they are read or memory is
// reserved for them. Three points of 8 bytes at byte 28 need the record to reach byte 52.
uint32_t checked_count(ByteView r, qsizetype at, qsizetype item_size, qsizetype items_at) {
  const uint32_t count = r.u32(at);
  if (count > max_count || !r.has(items_at, qsizetype(count) * item_size))
    throw PictureError("a record announces more items than it holds");
  return count;
}

// Small points are two signed 16-bit values, the others two signed 32-bit ones. The callers have
// already checked `count` against the record, so the reservation is bounded by its size.
QPolygonF read_points(ByteView r, qsizetype at, uint32_t count, bool small) {
  QPolygonF points;
  points.reserve(qsizetype(count));
  for (uint32_t i = 0; i < count; ++i) {
    if (small)
      points << QPointF(r.i16(at + 4 * qsizetype(i)), r.i16(at + 4 * qsizetype(i) + 2));
    else
      points << pointl(r, at + 8 * qsizetype(i));
  }
  return points;
}

// A region's rectangles (RGNDATA at `at`) as a path.
QPainterPath read_region(ByteView r, qsizetype at) {
  // The region data starts with a 32-byte header whose third word is the number of rectangles;
  // they follow at 16 bytes each, as two corners.
  const uint32_t count = checked_count(r, at + 8, 16, at + 32);
  QPainterPath path;
  for (uint32_t i = 0; i < count; ++i) {
    const qsizetype rect = at + 32 + 16 * qsizetype(i);
    path.addRect(QRectF(pointl(r, rect), pointl(r, rect + 8)).normalized());
  }
  return path.simplified();
}

// Draws one record for each call of play. Selected objects, transforms, clip, current position and
// open path live in canvas_ between calls, so records must be played in file order.
class EmfPlayer {
 public:
  EmfPlayer(QImage& raster, const EmfLayout& layout) : canvas_(raster, layout.frame) {}
  void play(ByteView r, uint32_t type);

 private:
  void poly(ByteView r, uint32_t type);
  void poly_poly(ByteView r, uint32_t type);
  void poly_draw(ByteView r, bool small);
  void transform(ByteView r, uint32_t type);
  void create_pen(ByteView r, bool extended);
  void create_brush(ByteView r, uint32_t type);
  void create_font(ByteView r);
  void text(ByteView r, bool wide);
  void transfer(ByteView r, uint32_t type);
  void region(ByteView r, uint32_t type);
  // A record refers to its bitmap by pairs of offset and length, the offset counted from the start
  // of the record; `at` is where the pair lies. The pair for the pixels follows the pair for the
  // header.
  ByteView bitmap_header(ByteView r, qsizetype at) const { return r.sub(r.u32(at), r.u32(at + 4)); }
  ByteView bitmap_bits(ByteView r, qsizetype at) const { return r.sub(r.u32(at), r.u32(at + 4)); }

  gdi::GdiCanvas canvas_;
};

void EmfPlayer::poly(ByteView r, uint32_t type) {
  const bool small = type >= polybezier16;
  const uint32_t count = checked_count(r, 24, small ? 4 : 8, 28);
  const QPolygonF points = read_points(r, 28, count, small);
  // Brings a 16-bit type back to its 32-bit twin so that both share the cases: polygon16 gives 86
  // - 85 + 2 = 3, which is polygon.
  switch (small ? type - polybezier16 + polybezier : type) {
    case polybezier:
      canvas_.poly_bezier(points, false);
      break;
    case polygon:
      canvas_.polygon(points);
      break;
    case polyline:
      canvas_.polyline(points);
      break;
    case polybezierto:
      canvas_.poly_bezier(points, true);
      break;
    case polylineto:
      canvas_.polyline_to(points);
      break;
    default:
      break;
  }
}

// After the number of shapes and the total of points comes a list with the point count of each
// shape, then the points of all shapes in one run. With counts 3 and 4 the points start at byte
// 40, and the second shape at 52 for small points or 64 for large ones.
void EmfPlayer::poly_poly(ByteView r, uint32_t type) {
  const bool small = type == polypolyline16 || type == polypolygon16;
  const uint32_t polys = checked_count(r, 24, 4, 32);
  const qsizetype points_at = 32 + 4 * qsizetype(polys);
  const uint32_t total = checked_count(r, 28, small ? 4 : 8, points_at);
  QVector<QPolygonF> shapes;
  qsizetype used = 0;
  for (uint32_t i = 0; i < polys; ++i) {
    const uint32_t n = r.u32(32 + 4 * qsizetype(i));
    // `used` never passes `total`, so the difference cannot go below zero. Checking each count
    // against what is left keeps the reads within the points that were checked above.
    if (n > total - used) throw PictureError("a record's polygons hold more points than it announces");
    shapes.push_back(read_points(r, points_at + (small ? 4 : 8) * used, n, small));
    used += n;
  }
  if (type == polypolygon || type == polypolygon16)
    canvas_.poly_polygon(shapes);
  else
    canvas_.poly_polyline(shapes);
}

void EmfPlayer::poly_draw(ByteView r, bool small) {
  // An item is a point plus one type byte, 5 or 9 bytes in all, though the type bytes are stored
  // together after the last point. Ten small points put them at byte 68.
  const uint32_t count = checked_count(r, 24, small ? 5 : 9, 28);
  const QPolygonF points = read_points(r, 28, count, small);
  const ByteView types = r.sub(28 + (small ? 4 : 8) * qsizetype(count), count);
  canvas_.poly_draw(points, QByteArray(types.data(), types.size()));
}

void EmfPlayer::transform(ByteView r, uint32_t type) {
  const float m[6] = {f32(r, 8), f32(r, 12), f32(r, 16), f32(r, 20), f32(r, 24), f32(r, 28)};
  for (float v : m)
    if (!std::isfinite(v) || std::abs(v) > 1e12f) return;  // a transform that cannot be drawn is ignored
  const QTransform x(m[0], m[1], m[2], m[3], m[4], m[5]);
  QTransform& world = canvas_.dc.state.world;
  if (type == setworldtransform) {
    world = x;
    return;
  }
  // Mode 1 resets the transform, and mode 4 replaces it. Qt applies the left factor first, so mode
  // 2 puts the new transform before the current one and mode 3 puts it after; swapping them would
  // move drawings that combine scaling with an offset.
  switch (r.u32(32)) {
    case 1:
      world = QTransform();
      break;
    case 2:
      world = x * world;
      break;
    case 3:
      world = world * x;
      break;
    case 4:
      world = x;
      break;
    default:
      break;
  }
}

void EmfPlayer::create_pen(ByteView r, bool extended) {
  gdi::Pen pen;
  if (extended) {
    // The low half of the word is kept as the style; the bit tested next, in the high half, marks
    // a geometric pen, the kind whose width counts.
    pen.style = int(r.u32(28) & 0xffff);
    // A cosmetic pen is one pixel wide whatever its width says.
    pen.width = (r.u32(28) & 0x00010000) ? r.u32(32) : 0;
    pen.color = gdi::colorref(r.u32(40));
    if (r.u32(36) == 1) pen.style = 5;  // drawn with a null brush
  } else {
    pen.style = int(r.u32(12) & 0xffff);
    pen.width = r.i32(16);
    pen.color = gdi::colorref(r.u32(24));
  }
  if (pen.style == 7 || pen.style == 8) pen.style = 0;  // user and alternate styles draw solid
  // The record names the index under which the pen is kept, and later records select or delete it
  // by that index.
  canvas_.dc.create_at(r.u32(8), pen);
}

void EmfPlayer::create_brush(ByteView r, uint32_t type) {
  gdi::Brush brush;
  if (type == createbrushindirect) {
    brush.style = int(r.u32(12));
    brush.color = gdi::colorref(r.u32(16));
    brush.hatch = int(r.u32(20));
  } else {
    // Both pattern records have the same layout: the bitmap's header pair at byte 16 and its pixel
    // pair at byte 24.
    brush.style = 5;
    try {
      brush.pattern = decode_dib(bitmap_header(r, 16), bitmap_bits(r, 24));
    } catch (const PictureError&) {
      // A pattern that cannot be decoded becomes a solid black brush, so the file still plays and
      // the index that later records select is still filled.
      brush.style = 0;
      brush.color = Qt::black;
    }
  }
  canvas_.dc.create_at(r.u32(8), brush);
}

void EmfPlayer::create_font(ByteView r) {
  gdi::Font font;
  font.height = r.i32(12);
  font.width = r.i32(16);
  font.escapement = r.i32(20);
  font.weight = r.i32(28);
  font.italic = r.u8(32);
  font.underline = r.u8(33);
  font.strike_out = r.u8(34);
  QString face;
  // The face name has room for 32 UTF-16 units, bytes 40 to 103. It ends at the first zero, at the
  // end of that room or at the end of the record, whichever comes first, so a name without a
  // terminator is accepted.
  for (qsizetype at = 40; at + 2 <= r.size() && at < 40 + 64 && r.u16(at); at += 2)
    face.append(QChar(r.u16(at)));
  font.face = face;
  canvas_.dc.create_at(r.u32(8), font);
}

// The reference point, the count, the string's offset, the options, the box and the offset of the
// advances lie at fixed places; the string and the advances lie where their offsets say, counted
// from the start of the record.
void EmfPlayer::text(ByteView r, bool wide) {
  const QPointF at = pointl(r, 36);
  const uint32_t count = r.u32(44);
  const uint32_t options = r.u32(52);
  if (count > max_count) throw PictureError("a text record announces too many characters");
  const ByteView chars = r.sub(r.u32(48), qsizetype(count) * (wide ? 2 : 1));
  QString string;
  string.reserve(qsizetype(count));
  // Wide text is taken as UTF-16 units. An 8-bit character becomes the code point of the same
  // number, without regard to the font's character set.
  for (uint32_t i = 0; i < count; ++i)
    string.append(wide ? QChar(chars.u16(2 * qsizetype(i))) : QChar(chars.u8(qsizetype(i))));
  QVector<double> dx;
  // With option 0x2000 each character has a horizontal and a vertical advance, 8 bytes together.
  // Only the horizontal one is read, so three characters take theirs at 0, 8 and 16 bytes from
  // dx_at.
  const qsizetype dx_at = r.u32(72), step = (options & 0x2000) ? 8 : 4;
  // When the offset is zero or the array does not fit in the record, dx stays empty and the text
  // is still drawn.
  if (dx_at && r.has(dx_at, qsizetype(count) * step))
    for (uint32_t i = 0; i < count; ++i) dx.push_back(r.i32(dx_at + step * qsizetype(i)));
  gdi::GdiCanvas::TextOptions text_options;
  text_options.box = QRectF(pointl(r, 56), pointl(r, 64));
  text_options.opaque_box = options & 0x0002;
  text_options.clip_to_box = options & 0x0004;
  canvas_.text(at, string, dx, text_options);
}

// The bitmap records, each with its own layout of destination, source and bitmap.
void EmfPlayer::transfer(ByteView r, uint32_t type) {
  // Each case fills in the same few values from its own layout, and the drawing below is shared.
  // bmi and bits are the places of the offset and length pairs, not of the bitmap itself.
  QPointF dest = pointl(r, 24), size;
  QRectF source;
  // This is the code for a plain copy. It stays in force for setdibitstodevice, which takes no
  // raster operation from its record.
  uint32_t rop = 0x00CC0020;
  qsizetype bmi = 0, bits = 0;
  switch (type) {
    case stretchdibits:
      source = QRectF(pointl(r, 32), QSizeF(r.i32(40), r.i32(44)));
      bmi = 48, bits = 56, rop = r.u32(68);
      size = pointl(r, 72);
      break;
    case setdibitstodevice:
      source = QRectF(pointl(r, 32), QSizeF(r.i32(40), r.i32(44)));
      bmi = 48, bits = 56;
      // This record gives no destination size, so the source is drawn one to one.
      size = QPointF(source.width(), source.height());
      break;
    case bitblt:
    case stretchblt:
    case alphablend:
      size = pointl(r, 32);
      rop = r.u32(40);
      bmi = 84, bits = 92;
      // A bitblt record has no source size of its own, so the destination size serves for both.
      // Bytes 100 to 107 are read only for the other two types.
      source =
          QRectF(pointl(r, 44), type == bitblt ? QSizeF(size.x(), size.y()) : QSizeF(r.i32(100), r.i32(104)));
      break;
    default:
      return;
  }
  if (r.u32(bmi + 4) == 0) {  // no bitmap: the brush or a fixed colour
    canvas_.bitmap(QImage(), source, dest, size, rop);
    return;
  }
  const ByteView header = bitmap_header(r, bmi), pixels = bitmap_bits(r, bits);
  if (type == alphablend) {
    // For alphablend this word is no raster operation: its third byte is the overall opacity and
    // the lowest bit of its top byte asks for the bitmap's own alpha. 0x01800000 gives an opacity
    // of 128 with alpha for each pixel.
    const int opacity = (rop >> 16) & 0xff;
    const bool per_pixel = (rop >> 24) & 1;
    const QImage image = per_pixel ? decode_dib_with_alpha(header, pixels) : decode_dib(header, pixels);
    canvas_.blend(image, source, dest, size, opacity);
    return;
  }
  const QImage image = decode_dib(header, pixels);
  // A bottom-up bitmap counts its source rows from the bottom in these two records.
  if ((type == stretchdibits || type == setdibitstodevice) && header.i32(8) > 0 && header.u32(0) >= 40)
    source.moveTop(image.height() - source.top() - source.height());
  // By now `source` counts from the top: in a bottom-up bitmap 100 rows high, a source at 10 with
  // height 20 has become one at 100 - 10 - 20 = 70.
  canvas_.bitmap(image, source, dest, size, rop);
}

void EmfPlayer::region(ByteView r, uint32_t type) {
  switch (type) {
    case extselectcliprgn: {
      const uint32_t mode = r.u32(12);
      // A region length of zero means that the record has no region, which the canvas is told by a
      // null path; reading a region here would run into whatever follows the mode.
      if (r.u32(8) == 0) {
        canvas_.combine_clip(nullptr, int(mode));
      } else {
        const QPainterPath path = read_region(r, 16);
        canvas_.combine_clip(&path, int(mode));
      }
      break;
    }
    case fillrgn: {
      const gdi::Object* o = canvas_.dc.object(r.u32(28));
      // The index can name no object or one of another kind, such as a pen; the record then draws
      // nothing.
      const auto* brush = o ? std::get_if<gdi::Brush>(o) : nullptr;
      if (brush) {
        // qt_brush works from the selected brush, so the record's brush takes its place for this
        // one fill. Without putting the old one back, later shapes would be filled with the wrong
        // brush.
        const gdi::Brush kept = canvas_.dc.state.brush;
        canvas_.dc.state.brush = *brush;
        canvas_.fill_region(read_region(r, 32), canvas_.dc.qt_brush());
        canvas_.dc.state.brush = kept;
      }
      break;
    }
    case paintrgn:
      canvas_.fill_region(read_region(r, 28), canvas_.dc.qt_brush());
      break;
    default:
      break;
  }
}

// Sends a record to its handler or changes the drawing state directly. Positions are counted from
// the start of the record, whose type and size take the first 8 bytes, so the parameters begin at
// 8. Types without a case, the header among them, do nothing.
void EmfPlayer::play(ByteView r, uint32_t type) {
  gdi::DcState& s = canvas_.dc.state;
  switch (type) {
    case polybezier:
    case polygon:
    case polyline:
    case polybezierto:
    case polylineto:
    case polybezier16:
    case polygon16:
    case polyline16:
    case polybezierto16:
    case polylineto16:
      poly(r, type);
      break;
    case polypolyline:
    case polypolygon:
    case polypolyline16:
    case polypolygon16:
      poly_poly(r, type);
      break;
    case polydraw:
    case polydraw16:
      poly_draw(r, type == polydraw16);
      break;
    case setwindowextex:
      s.window_ext = pointl(r, 8);
      break;
    case setwindoworgex:
      s.window_org = pointl(r, 8);
      break;
    case setviewportextex:
      s.viewport_ext = pointl(r, 8);
      break;
    case setviewportorgex:
      s.viewport_org = pointl(r, 8);
      break;
    case scaleviewportextex:
    case scalewindowextex: {
      QPointF& ext = type == scalewindowextex ? s.window_ext : s.viewport_ext;
      const double x_num = r.i32(8), x_denom = r.i32(12), y_num = r.i32(16), y_denom = r.i32(20);
      // Scaling works on the current extent, so repeated records add up: 200 scaled by 3 over 2
      // gives 300, and again 450. A zero denominator leaves both directions unchanged.
      if (x_denom && y_denom) ext = QPointF(ext.x() * x_num / x_denom, ext.y() * y_num / y_denom);
      break;
    }
    case setpixelv:
      canvas_.set_pixel(pointl(r, 8), gdi::colorref(r.u32(16)));
      break;
    case setmapmode: {
      const uint32_t mode = r.u32(8);
      // Only modes 1 to 8 are cast to the enumeration; with another number the current mode stays.
      if (mode >= 1 && mode <= 8) s.map_mode = gdi::MapMode(mode);
      break;
    }
    case setbkmode:
      s.opaque_background = r.u32(8) == 2;
      break;
    case setpolyfillmode:
      s.winding_fill = r.u32(8) == 2;
      break;
    case settextalign:
      s.text_align = int(r.u32(8) & 0xffff);
      break;
    case settextcolor:
      s.text_color = gdi::colorref(r.u32(8));
      break;
    case setbkcolor:
      s.background_color = gdi::colorref(r.u32(8));
      break;
    case setarcdirection:
      s.arcs_clockwise = r.u32(8) == 2;
      break;
    case offsetcliprgn:
      canvas_.offset_clip(pointl(r, 8));
      break;
    case movetoex:
      canvas_.move_to(pointl(r, 8));
      break;
    case lineto:
      canvas_.line_to(pointl(r, 8));
      break;
    case excludecliprect:
      canvas_.exclude_clip(pointl(r, 8), pointl(r, 16));
      break;
    case intersectcliprect:
      canvas_.intersect_clip(pointl(r, 8), pointl(r, 16));
      break;
    case savedc:
      canvas_.dc.save();
      break;
    case restoredc:
      // The argument is signed: negative values count back from the latest save, so -1 undoes just
      // that one.
      canvas_.dc.restore(r.i32(8));
      break;
    case setworldtransform:
    case modifyworldtransform:
      transform(r, type);
      break;
    case selectobject:
      canvas_.dc.select(r.u32(8));
      break;
    case deleteobject:
      canvas_.dc.remove(r.u32(8));
      break;
    case createpen:
      create_pen(r, false);
      break;
    case extcreatepen:
      create_pen(r, true);
      break;
    case createbrushindirect:
    case createdibpatternbrushpt:
    case createmonobrush:
      create_brush(r, type);
      break;
    case createpalette:
      // A palette has no effect on the drawing, but it takes its index so that records selecting
      // or deleting it find an object there.
      canvas_.dc.create_at(r.u32(8), gdi::Placeholder{});
      break;
    case extcreatefontindirectw:
      create_font(r);
      break;
    case rectangle:
      canvas_.rectangle(pointl(r, 8), pointl(r, 16));
      break;
    case ellipse:
      canvas_.ellipse(pointl(r, 8), pointl(r, 16));
      break;
    case roundrect:
      canvas_.round_rectangle(pointl(r, 8), pointl(r, 16), pointl(r, 24));
      break;
    case arc:
    case chord:
    case pie: {
      const auto kind = type == arc   ? gdi::ArcKind::arc
                        : type == pie ? gdi::ArcKind::pie
                                      : gdi::ArcKind::chord;
      // The first two points are the corners of the ellipse's box; the other two give the
      // directions in which the arc starts and ends.
      canvas_.arc(kind, pointl(r, 8), pointl(r, 16), pointl(r, 24), pointl(r, 32));
      break;
    }
    case arcto:
      canvas_.arc_to(pointl(r, 8), pointl(r, 16), pointl(r, 24), pointl(r, 32));
      break;
    case anglearc: {
      const double start = f32(r, 20), sweep = f32(r, 24);
      // Angles that are not finite, or a sweep beyond ten full turns, drop the record without
      // failing the picture.
      if (std::isfinite(start) && std::isfinite(sweep) && std::abs(sweep) <= 3600)
        canvas_.angle_arc(pointl(r, 8), r.u32(16), start, sweep);
      break;
    }
    case beginpath:
      canvas_.begin_path();
      break;
    case endpath:
      canvas_.end_path();
      break;
    case abortpath:
      canvas_.abort_path();
      break;
    case closefigure:
      canvas_.close_figure();
      break;
    case fillpath:
      // The flag says whether the outline is drawn as well: false only fills, true fills and
      // strokes.
      canvas_.fill_path(false);
      break;
    case strokeandfillpath:
      canvas_.fill_path(true);
      break;
    case strokepath:
      canvas_.stroke_path();
      break;
    case selectclippath:
      canvas_.select_clip_path(int(r.u32(8)));
      break;
    case extselectcliprgn:
    case fillrgn:
    case paintrgn:
      region(r, type);
      break;
    case exttextouta:
    case exttextoutw:
      text(r, type == exttextoutw);
      break;
    case bitblt:
    case stretchblt:
    case setdibitstodevice:
    case stretchdibits:
    case alphablend:
      transfer(r, type);
      break;
    default:
      break;
  }
}

}  // namespace

QImage play_emf(const QByteArray& bytes, QSize size) {
  // This must come first: the loop below has no checks of its own that sizes move it forward or
  // that the end record exists.
  const EmfLayout layout = read_emf_layout(bytes, size);
  QImage raster(layout.size, QImage::Format_ARGB32_Premultiplied);
  if (raster.isNull()) throw PictureError("not enough memory for the picture");
  raster.setDotsPerMeterX(3780);  // 96 dots per inch, the scale the font sizes assume
  raster.setDotsPerMeterY(3780);
  // A new QImage holds undefined pixels, so without this fill the places that no record draws on
  // would show garbage.
  raster.fill(Qt::white);
  {
    // The block ends the player, and the canvas with it, before the raster is converted below.
    EmfPlayer player(raster, layout);
    const ByteView file(bytes);
    for (qsizetype at = 0;;) {
      const uint32_t type = file.u32(at), size = file.u32(at + 4);
      if (type == eof) break;
      try {
        player.play(file.sub(at, size), type);
      } catch (const PictureError& e) {
        // Adds the record's type and its byte position to the reason, then gives up the whole
        // picture; nothing drawn so far is returned.
        throw PictureError(
            QString("record %1 at byte %2 is malformed (%3)").arg(type).arg(at).arg(e.what()).toStdString());
      }
      at += size;
    }
  }
  // The background is opaque white, so the result is handed on without an alpha channel.
  return raster.convertToFormat(QImage::Format_RGB32);
}

}  // namespace tovra
