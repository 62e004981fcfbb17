// Windows metafile playback: the header and record framing are checked first, then each record
// is read with bounds checks and drawn through the shared device context.  Records this player
// does not know are skipped, as Windows itself skips them.

#include "codecs/metafile/wmf_player.h"

#include <cmath>

#include "codecs/metafile/dib.h"
#include "codecs/metafile/emf_layout.h"
#include "codecs/metafile/gdi_canvas.h"
#include "codecs/metafile/metafile_bytes.h"
#include "imaging/picture_limits.h"

namespace tovra {

namespace {

// Marks a file that carries the 22-byte placeable header in front of the standard one.
constexpr uint32_t placeable_key = 0x9AC6CDD7;

// Compared directly with the 16-bit function word at offset 4 of a record. For dibbitblt and
// dibstretchblt the high byte also counts parameter words, from which dib_transfer tells whether a
// bitmap follows.
enum Function : uint16_t {
  eof = 0x0000,
  savedc = 0x001E,
  realizepalette = 0x0035,
  setbkcolor = 0x0201,
  setbkmode = 0x0102,
  setmapmode = 0x0103,
  setpolyfillmode = 0x0106,
  settextalign = 0x012E,
  settextcolor = 0x0209,
  setwindoworg = 0x020B,
  setwindowext = 0x020C,
  setviewportorg = 0x020D,
  setviewportext = 0x020E,
  offsetwindoworg = 0x020F,
  offsetviewportorg = 0x0211,
  lineto = 0x0213,
  moveto = 0x0214,
  offsetcliprgn = 0x0220,
  fillregion = 0x0228,
  selectclipregion = 0x012C,
  selectobject = 0x012D,
  restoredc = 0x0127,
  deleteobject = 0x01F0,
  createpalette = 0x00F7,
  createpatternbrush = 0x01F9,
  dibcreatepatternbrush = 0x0142,
  createpenindirect = 0x02FA,
  createfontindirect = 0x02FB,
  createbrushindirect = 0x02FC,
  createregion = 0x06FF,
  escape = 0x0626,
  polygon = 0x0324,
  polyline = 0x0325,
  scalewindowext = 0x0410,
  scaleviewportext = 0x0412,
  excludecliprect = 0x0415,
  intersectcliprect = 0x0416,
  ellipse = 0x0418,
  rectangle = 0x041B,
  setpixel = 0x041F,
  textout = 0x0521,
  polypolygon = 0x0538,
  roundrect = 0x061C,
  patblt = 0x061D,
  arc = 0x0817,
  pie = 0x081A,
  chord = 0x0830,
  dibbitblt = 0x0940,
  extextout = 0x0A32,
  dibstretchblt = 0x0B41,
  setdibtodev = 0x0D33,
  stretchdib = 0x0F43,
};

// Extents are negative when an axis is mirrored, so only their magnitude counts. The size is
// checked in 64 bits before it is narrowed to int.
QSize natural_size(double width, double height) {
  const qint64 w = std::llround(std::abs(width)), h = std::llround(std::abs(height));
  check_picture_size(w, h);
  return QSize(int(w), int(h));
}

// Plays the records of one file.  Each record's parameters start at offset 6 and are stored in
// the reverse order of the call that made them (y before x, bottom before top).
class WmfPlayer {
 public:
  // The table starts with as many empty slots as the header announces, and create fills them from
  // the lowest up, which gives the numbers that later records select by.
  WmfPlayer(QImage& raster, const WmfLayout& layout) : canvas_(raster, layout.frame_org, layout.frame_ext) {
    canvas_.dc.set_table_size(layout.object_count);
  }

  // Applies one record to the canvas. `r` covers the whole record, its six header bytes included,
  // and a parameter read past its end throws PictureError. State carries over from record to
  // record, so they must come in file order.
  void play(ByteView r, uint16_t function);

 private:
  // With 20 at `at` and 30 two bytes later, the point is (30, 20).
  static QPointF point(ByteView r, qsizetype at) { return QPointF(r.i16(at + 2), r.i16(at)); }
  // A rectangle stored as bottom, right, top, left.
  static std::pair<QPointF, QPointF> box(ByteView r, qsizetype at) {
    return {QPointF(r.i16(at + 6), r.i16(at + 4)), QPointF(r.i16(at + 2), r.i16(at))};
  }
  // Point arrays do not follow the reversed order: x comes before y, four bytes to a point. A
  // count larger than the record can hold makes a read throw.
  static QPolygonF points(ByteView r, qsizetype at, int count) {
    QPolygonF p;
    p.reserve(count);
    for (int i = 0; i < count; ++i) p << QPointF(r.i16(at + 4 * i), r.i16(at + 4 * i + 2));
    return p;
  }

  void create_pen(ByteView r);
  void create_brush(ByteView r);
  void create_font(ByteView r);
  void create_region(ByteView r);
  void pattern_brush(ByteView r);
  void poly_polygon(ByteView r);
  void text_out(ByteView r);
  void ext_text_out(ByteView r);
  void dib_transfer(ByteView r, uint16_t function);
  void select_clip_region(ByteView r);

  gdi::GdiCanvas canvas_;
};

void WmfPlayer::create_pen(ByteView r) {
  gdi::Pen pen;
  pen.style = r.u16(6);
  // The record stores the width as a point; its y half at offset 10 is not used.
  pen.width = r.i16(8);
  pen.color = gdi::colorref(r.u32(12));
  canvas_.dc.create(pen);
}

void WmfPlayer::create_brush(ByteView r) {
  gdi::Brush brush;
  brush.style = r.u16(6);
  brush.color = gdi::colorref(r.u32(8));
  // The hatch matters only for style 2, where qt_brush picks the line pattern from it.
  brush.hatch = r.u16(12);
  canvas_.dc.create(brush);
}

void WmfPlayer::create_font(ByteView r) {
  gdi::Font font;
  font.height = r.i16(6);
  font.width = r.i16(8);
  font.escapement = r.i16(10);
  font.weight = r.i16(14);
  font.italic = r.u8(16);
  font.underline = r.u8(17);
  font.strike_out = r.u8(18);
  QByteArray face;
  // The name ends at a zero byte, after 32 bytes or at the end of the record, whichever comes
  // first, so a record cut short in its name still gives a font.
  for (qsizetype i = 24; i < r.size() && i < 24 + 32 && r.u8(i); ++i) face.append(char(r.u8(i)));
  font.face = QString::fromLatin1(face);
  canvas_.dc.create(font);
}

// A region: its bounding box and scans of rectangles.  A region whose scans do not fit its
// record keeps its bounding box.
void WmfPlayer::create_region(ByteView r) {
  gdi::Region region;
  // The box is stored as left, top, right, bottom, unlike what box() reads. These reads stay
  // outside the try block: a record too short for its box is malformed, while bad scans only fall
  // back to the box.
  const auto [a, b] = std::pair(QPointF(r.i16(20), r.i16(22)), QPointF(r.i16(24), r.i16(26)));
  QPainterPath scans;
  try {
    const int scan_count = r.u16(16);
    qsizetype at = 28;
    for (int i = 0; i < scan_count; ++i) {
      // A scan holds its count of x values, top, bottom, the x values in left and right pairs, and
      // a closing word. With a count of 4 it gives two rectangles and takes 6 + 8 + 2 = 16 bytes.
      const int count = r.u16(at);
      const double top = r.i16(at + 2), bottom = r.i16(at + 4);
      for (int k = 0; k + 1 < count; k += 2)
        scans.addRect(
            QRectF(QPointF(r.i16(at + 6 + 2 * k), top), QPointF(r.i16(at + 8 + 2 * k), bottom)).normalized());
      at += 6 + 2 * qsizetype(count) + 2;
    }
  } catch (const PictureError&) {
    // Rectangles read before the failure are dropped too, so the region never ends up with half
    // its scans.
    scans = QPainterPath();
  }
  if (scans.isEmpty()) scans.addRect(QRectF(a, b).normalized());
  region.path = scans.simplified();
  canvas_.dc.create(region);
}

void WmfPlayer::pattern_brush(ByteView r) {
  gdi::Brush brush;
  brush.style = 5;
  // The brush has to be created even when its bitmap cannot be read, because a slot left out would
  // shift the numbers of later objects.
  try {
    brush.pattern = decode_dib(r.from(10));
  } catch (const PictureError&) {
    brush.style = 0;  // an unreadable pattern paints in black, as a solid brush would
    brush.color = Qt::black;
  }
  canvas_.dc.create(brush);
}

void WmfPlayer::poly_polygon(ByteView r) {
  const int count = r.u16(6);
  // The point counts come first, then the points of all polygons in one run. With two polygons the
  // points start at 12, and if the first has 3 points the second starts at 24.
  qsizetype at = 8 + 2 * qsizetype(count);
  QVector<QPolygonF> polygons;
  for (int i = 0; i < count; ++i) {
    const int n = r.u16(8 + 2 * i);
    polygons.push_back(points(r, at, n));
    at += 4 * qsizetype(n);
  }
  canvas_.poly_polygon(polygons);
}

void WmfPlayer::text_out(ByteView r) {
  const int count = r.u16(6);
  // The string is padded to a whole word: 5 characters take 6 bytes, so the position follows at
  // offset 14.
  const qsizetype after = 8 + (count + 1) / 2 * 2;
  const ByteView chars = r.sub(8, count);
  canvas_.text(point(r, after), QString::fromLatin1(chars.data(), chars.size()), {}, {});
}

void WmfPlayer::ext_text_out(ByteView r) {
  const QPointF at = point(r, 6);
  const int count = r.u16(10);
  const int options = r.u16(12);
  qsizetype offset = 14;
  gdi::GdiCanvas::TextOptions text_options;
  // The eight bytes of the box are read only when the opaque (2) or clipping (4) flag is set;
  // otherwise the string starts at 14 instead of 22.
  if (options & 0x0006) {
    text_options.box = QRectF(QPointF(r.i16(14), r.i16(16)), QPointF(r.i16(18), r.i16(20)));
    text_options.opaque_box = options & 0x0002;
    text_options.clip_to_box = options & 0x0004;
    offset = 22;
  }
  const ByteView chars = r.sub(offset, count);
  offset += (count + 1) / 2 * 2;
  QVector<double> dx;
  // The advances are optional. Unless the record has room for one per character, the list stays
  // empty rather than partly filled.
  if (r.has(offset, 2 * qsizetype(count))) {
    for (int i = 0; i < count; ++i) dx.push_back(r.i16(offset + 2 * i));
  }
  canvas_.text(at, QString::fromLatin1(chars.data(), chars.size()), dx, text_options);
}

// The bitmap records: where the bitmap lands, which part of it, and how it meets what is there.
void WmfPlayer::dib_transfer(ByteView r, uint16_t function) {
  // A record no longer than its parameters carries no bitmap and paints with the brush.
  const bool has_bitmap =
      function == stretchdib || function == setdibtodev || r.size() > 2 * ((function >> 8) + 3);
  QRectF source;
  QPointF dest, size;
  uint32_t rop = 0;
  qsizetype bitmap_at = 0;
  switch (function) {
    case stretchdib:
      rop = r.u32(6);
      source = QRectF(r.i16(18), r.i16(16), r.i16(14), r.i16(12));
      size = QPointF(r.i16(22), r.i16(20));
      dest = QPointF(r.i16(26), r.i16(24));
      bitmap_at = 28;
      break;
    case dibstretchblt: {
      rop = r.u32(6);
      // Without a bitmap an unused word precedes the destination size, which moves the size and
      // the destination by two bytes.
      const qsizetype extra = has_bitmap ? 0 : 2;
      source = QRectF(r.i16(16), r.i16(14), r.i16(12), r.i16(10));
      size = QPointF(r.i16(20 + extra), r.i16(18 + extra));
      dest = QPointF(r.i16(24 + extra), r.i16(22 + extra));
      bitmap_at = 26;
      break;
    }
    case dibbitblt: {
      rop = r.u32(6);
      // For function 0x0940 the limit is 2 * (9 + 3) = 24 bytes. A record of that size has no
      // bitmap, and its width is read at 18 and its x at 22.
      const qsizetype extra = has_bitmap ? 0 : 2;
      size = QPointF(r.i16(16 + extra), r.i16(14 + extra));
      // The record holds a single size, used for source and destination alike, since this transfer
      // does not stretch.
      source = QRectF(QPointF(r.i16(12), r.i16(10)), QSizeF(size.x(), size.y()));
      dest = QPointF(r.i16(20 + extra), r.i16(18 + extra));
      bitmap_at = 22;
      break;
    }
    case setdibtodev:
      // The record carries no raster operation, so a plain copy of the source (SRCCOPY) is used.
      rop = 0x00CC0020;
      size = QPointF(r.i16(18), r.i16(16));
      source = QRectF(QPointF(r.i16(14), r.i16(12)), QSizeF(size.x(), size.y()));
      dest = QPointF(r.i16(22), r.i16(20));
      bitmap_at = 24;
      break;
    default:
      return;
  }
  if (!has_bitmap) {
    canvas_.bitmap(QImage(), source, dest, size, rop);
    return;
  }
  const QImage image = decode_dib(r.from(bitmap_at));
  // A bottom-up bitmap counts its source rows from the bottom.
  if (r.i32(bitmap_at + 8) > 0 && r.u32(bitmap_at) >= 40)
    source.moveTop(image.height() - source.top() - source.height());
  canvas_.bitmap(image, source, dest, size, rop);
}

void WmfPlayer::select_clip_region(ByteView r) {
  const gdi::Object* o = canvas_.dc.object(r.u16(6));
  // An index past the table, or a slot that holds something other than a region, passes null
  // instead of failing.
  const auto* region = o ? std::get_if<gdi::Region>(o) : nullptr;
  canvas_.set_clip_region(region ? &region->path : nullptr);
}

void WmfPlayer::play(ByteView r, uint16_t function) {
  gdi::DcState& s = canvas_.dc.state;
  switch (function) {
    case savedc:
      canvas_.dc.save();
      break;
    case restoredc:
      // Read as signed, because negative values count back from the newest saved state.
      canvas_.dc.restore(r.i16(6));
      break;
    case setbkcolor:
      s.background_color = gdi::colorref(r.u32(6));
      break;
    case setbkmode:
      s.opaque_background = r.u16(6) == 2;
      break;
    case setmapmode: {
      const int mode = r.u16(6);
      // Only mode 7 keeps equal scales. The text and fixed metric modes become anisotropic as
      // well, because transform() ignores the window and viewport extents in them and the frame
      // would no longer fill the raster.
      s.map_mode = mode == 7 ? gdi::MapMode::isotropic : gdi::MapMode::anisotropic;
      break;
    }
    case setpolyfillmode:
      s.winding_fill = r.u16(6) == 2;
      break;
    case settextalign:
      s.text_align = r.u16(6);
      break;
    case settextcolor:
      s.text_color = gdi::colorref(r.u32(6));
      break;
    case setwindoworg:
      s.window_org = point(r, 6);
      break;
    case setwindowext:
      // Replaces the extent of the frame, so the scale changes from here on. A zero is stored as
      // it is, and transform() then uses scale 1 for that axis.
      s.window_ext = point(r, 6);
      break;
    case setviewportorg:
      s.viewport_org = point(r, 6);
      break;
    case setviewportext:
      s.viewport_ext = point(r, 6);
      break;
    case offsetwindoworg:
      s.window_org += point(r, 6);
      break;
    case offsetviewportorg:
      s.viewport_org += point(r, 6);
      break;
    case scalewindowext:
    case scaleviewportext: {
      QPointF& ext = function == scalewindowext ? s.window_ext : s.viewport_ext;
      const int y_denom = r.i16(6), y_num = r.i16(8), x_denom = r.i16(10), x_num = r.i16(12);
      // An x extent of 1000 with numerator 1 and denominator 2 becomes 500. The extents are
      // doubles, so repeated scaling does not truncate to whole units. A zero denominator on
      // either axis leaves both untouched.
      if (x_denom && y_denom) ext = QPointF(ext.x() * x_num / x_denom, ext.y() * y_num / y_denom);
      break;
    }
    case moveto:
      canvas_.move_to(point(r, 6));
      break;
    case lineto:
      canvas_.line_to(point(r, 6));
      break;
    case rectangle: {
      const auto [a, b] = box(r, 6);
      canvas_.rectangle(a, b);
      break;
    }
    case roundrect: {
      // The corner size is stored first, so the box starts at 10 rather than 6.
      const auto [a, b] = box(r, 10);
      canvas_.round_rectangle(a, b, point(r, 6));
      break;
    }
    case ellipse: {
      const auto [a, b] = box(r, 6);
      canvas_.ellipse(a, b);
      break;
    }
    case arc:
    case pie:
    case chord: {
      const auto [a, b] = box(r, 14);
      const auto kind = function == arc   ? gdi::ArcKind::arc
                        : function == pie ? gdi::ArcKind::pie
                                          : gdi::ArcKind::chord;
      // The end point is stored first at 6, then the start at 10 and the box at 14. Swapping the
      // two points would draw the other part of the ellipse.
      canvas_.arc(kind, a, b, point(r, 10), point(r, 6));
      break;
    }
    case polygon:
      canvas_.polygon(points(r, 8, r.u16(6)));
      break;
    case polyline:
      canvas_.polyline(points(r, 8, r.u16(6)));
      break;
    case polypolygon:
      poly_polygon(r);
      break;
    case setpixel:
      canvas_.set_pixel(point(r, 10), gdi::colorref(r.u32(6)));
      break;
    case textout:
      text_out(r);
      break;
    case extextout:
      ext_text_out(r);
      break;
    case patblt: {
      const QPointF size(r.i16(12), r.i16(10)), at(r.i16(16), r.i16(14));
      // A pattern transfer has no source, so it takes the same route as a bitmap record without a
      // bitmap: a null image and the raster operation.
      canvas_.bitmap(QImage(), QRectF(), at, size, r.u32(6));
      break;
    }
    case stretchdib:
    case dibstretchblt:
    case dibbitblt:
    case setdibtodev:
      dib_transfer(r, function);
      break;
    case createpenindirect:
      create_pen(r);
      break;
    case createbrushindirect:
      create_brush(r);
      break;
    case createfontindirect:
      create_font(r);
      break;
    case createregion:
      create_region(r);
      break;
    case dibcreatepatternbrush:
      pattern_brush(r);
      break;
    case createpalette:
    case createpatternbrush:
      // The object is not decoded but must still take its slot, or later objects would get lower
      // numbers and selections would pick the wrong ones.
      canvas_.dc.create(gdi::Placeholder{});
      break;
    case selectobject:
      canvas_.dc.select(r.u16(6));
      break;
    case deleteobject:
      // What is currently selected stays in use, as the state holds its own copy; the slot becomes
      // free for create.
      canvas_.dc.remove(r.u16(6));
      break;
    case selectclipregion:
      select_clip_region(r);
      break;
    case intersectcliprect: {
      const auto [a, b] = box(r, 6);
      canvas_.intersect_clip(a, b);
      break;
    }
    case excludecliprect: {
      const auto [a, b] = box(r, 6);
      canvas_.exclude_clip(a, b);
      break;
    }
    case offsetcliprgn:
      canvas_.offset_clip(point(r, 6));
      break;
    // Escape records end up here too; embedded_emf has already looked through them before
    // playback.
    default:
      break;
  }
}

// The enhanced metafile that some writers embed in escape records beside the Windows records,
// the drawing in its original precision; empty when there is none or it is incomplete.
QByteArray embedded_emf(ByteView file, qsizetype first_record) {
  QByteArray emf;
  // The total size the chunks agree on, or -1 before the first chunk.
  qint64 announced = -1;
  for (qsizetype at = first_record;;) {
    // Relies on read_wmf_layout having walked the same records: sizes are at least three words,
    // records lie inside the file and an end record exists. A size of zero would keep this loop in
    // place forever.
    const qsizetype size = 2 * qsizetype(file.u32(at));
    const uint16_t function = file.u16(at + 4);
    if (function == eof) break;
    // META_ESCAPE_ENHANCED_METAFILE: an MFCOMMENT escape with the "WMFC" identifier.
    if (function == escape && size >= 50 && file.u16(at + 6) == 0x000F && file.u32(at + 10) == 0x43464D57 &&
        file.u32(at + 14) == 1) {
      const qint64 total = file.u32(at + 40), chunk = file.u32(at + 32);
      // Chunks that name different totals do not form one metafile, so the whole of it is given
      // up.
      if (announced >= 0 && total != announced) return {};
      announced = total;
      // A chunk must fit the file, its own record and the announced total. With 8000 of 10000
      // bytes collected, a chunk of 3000 is refused.
      if (!file.has(at + 44, chunk) || 44 + chunk > size || emf.size() + chunk > total) return {};
      emf.append(file.data() + at + 44, qsizetype(chunk));
    }
    at += size;
  }
  return emf.size() == announced ? emf : QByteArray();
}

}  // namespace

// Checks the framing of all records up to the end record before anything is drawn, and picks up
// the size and frame on the way. The later walks in embedded_emf and play_wmf depend on these
// checks.
WmfLayout read_wmf_layout(const QByteArray& bytes) {
  const ByteView file(bytes);
  WmfLayout layout;
  qsizetype header = 0;
  bool placeable = false;
  if (file.has(0, 4) && file.u32(0) == placeable_key) {
    if (!file.has(0, 22)) throw PictureError("the file is truncated in its placeable header");
    placeable = true;
    header = 22;
  }
  if (!file.has(header, 18)) throw PictureError("the file is too short to be a Windows metafile");
  const uint16_t type = file.u16(header), header_words = file.u16(header + 2), version = file.u16(header + 4);
  if ((type != 1 && type != 2) || header_words != 9 || (version != 0x0100 && version != 0x0300))
    throw PictureError("the file is not a Windows metafile (its header is not one)");
  layout.object_count = file.u16(header + 10);
  layout.first_record = header + 18;

  // The records must follow each other inside the file up to the end record.
  std::optional<QPointF> window_org, window_ext;
  qsizetype at = layout.first_record;
  for (;;) {
    if (!file.has(at, 6)) throw PictureError("the file is truncated: its end record is missing");
    // Held in 64 bits so that doubling a large 32-bit count does not wrap around.
    const qint64 words = file.u32(at);
    const uint16_t function = file.u16(at + 4);
    // Three words are the size and function fields alone; a smaller size would not even step over
    // them.
    if (words < 3) throw PictureError("the file holds a record with an invalid size");
    if (!file.has(at, 2 * words)) throw PictureError("the file is truncated inside a record");
    if (function == eof) break;
    // Two parameter words after the three header words make five. Only the first origin and the
    // first extent are kept.
    if (function == setwindoworg && !window_org && words >= 5)
      window_org = QPointF(file.i16(at + 8), file.i16(at + 6));
    if (function == setwindowext && !window_ext && words >= 5)
      window_ext = QPointF(file.i16(at + 8), file.i16(at + 6));
    at += 2 * words;
  }

  if (placeable) {
    const double left = file.i16(6), top = file.i16(8), right = file.i16(10), bottom = file.i16(12);
    const int per_inch = file.u16(14);
    if (per_inch == 0 || right == left || bottom == top)
      throw PictureError("the placeable header gives no size");
    // The box is in logical units: 2880 units at 1440 per inch are 2 inches, or 192 pixels.
    layout.size = natural_size((right - left) * 96.0 / per_inch, (bottom - top) * 96.0 / per_inch);
    layout.frame_org = QPointF(left, top);
    // Kept with its sign, unlike the pixel size, so that a mirrored box still maps onto the raster
    // from edge to edge.
    layout.frame_ext = QPointF(right - left, bottom - top);
  } else {
    if (!window_ext || window_ext->x() == 0 || window_ext->y() == 0)
      throw PictureError("the metafile gives no size (no placeable header and no window extent)");
    // With no physical scale to go by, one logical unit counts as one pixel.
    layout.size = natural_size(window_ext->x(), window_ext->y());
    layout.frame_org = window_org.value_or(QPointF(0, 0));
    layout.frame_ext = *window_ext;
  }
  return layout;
}

QImage play_wmf(const QByteArray& bytes) {
  const WmfLayout layout = read_wmf_layout(bytes);
  // An embedded enhanced metafile is the better drawing; a broken one leaves the Windows records.
  const QByteArray emf = embedded_emf(ByteView(bytes), layout.first_record);
  if (!emf.isEmpty()) {
    try {
      return play_emf(emf, layout.size);
    } catch (const PictureError&) {
    }
  }
  QImage raster(layout.size, QImage::Format_ARGB32_Premultiplied);
  if (raster.isNull()) throw PictureError("not enough memory for the picture");
  raster.setDotsPerMeterX(3780);  // 96 dots per inch, the scale the font sizes assume
  raster.setDotsPerMeterY(3780);
  raster.fill(Qt::white);
  {
    // The inner scope destroys the player, and with it the painter on the raster, before the
    // raster is converted.
    WmfPlayer player(raster, layout);
    const ByteView file(bytes);
    qsizetype at = layout.first_record;
    for (;;) {
      const qsizetype size = 2 * qsizetype(file.u32(at));
      const uint16_t function = file.u16(at + 4);
      if (function == eof) break;
      try {
        // The view ends with the record, so a wrong count inside it throws instead of reading into
        // the next record.
        player.play(file.sub(at, size), function);
      } catch (const PictureError& e) {
        // One malformed record fails the whole picture. The function is given as four hexadecimal
        // digits, such as 041b for a rectangle, together with the record's offset in the file.
        throw PictureError(QString("record %1 at byte %2 is malformed (%3)")
                               .arg(function, 4, 16, QChar('0'))
                               .arg(at)
                               .arg(e.what())
                               .toStdString());
      }
      at += size;
    }
  }
  return raster.convertToFormat(QImage::Format_RGB32);
}

}  // namespace tovra
