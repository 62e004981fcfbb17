/*
 * Paints GDI-style drawing calls onto a QImage through QPainter. Calls take logical coordinates,
 * which dc maps to raster pixels, and dc.state supplies the pen, brush, clip, font and current
 * position at the moment of each call. Most shapes become a path that goes to fill_and_stroke or
 * draw_open. Between begin_path and the call that ends recording, those two append to path_
 * instead of painting, while text, bitmaps and direct fills still paint. fill_path, stroke_path
 * and select_clip_path then use up the recorded path. The current position is kept in logical
 * units, the clip in raster pixels.
 */
#include "codecs/metafile/gdi_canvas.h"

#include <QFontMetricsF>
#include <cmath>

#include "codecs/metafile/font_metrics.h"

namespace tovra::gdi {

namespace {

// bitmap() itself handles the codes that need no source image; mode_for turns those that combine
// source and destination into a composition mode, and draws the rest as plain source-over.
constexpr uint32_t srccopy = 0x00CC0020, srcand = 0x008800C6, srcpaint = 0x00EE0086, srcinvert = 0x00660046,
                   srcerase = 0x00440328, notsrccopy = 0x00330008, notsrcerase = 0x001100A6,
                   mergepaint = 0x00BB0226, patcopy = 0x00F00021, patinvert = 0x005A0049,
                   dstinvert = 0x00550009, blackness = 0x00000042, whiteness = 0x00FF0062,
                   dstcopy = 0x00AA0029;

// The angle, in degrees counter-clockwise on the raster, at which the line from the centre of
// `box` through `p` meets the ellipse in `box`, as an angle of the ellipse's own parameter.
double ellipse_angle(const QRectF& box, QPointF p) {
  const QPointF c = box.center();
  // The lower limit keeps a flat box from dividing by zero.
  const double rx = std::max(box.width() / 2, 1e-9), ry = std::max(box.height() / 2, 1e-9);
  // Dividing by the radii turns the ellipse into a unit circle, and y is negated because raster y
  // grows downwards. In a box 200 wide and 100 high, a point 100 right of and 50 above the centre
  // gives 45 degrees, not the 26.6 seen on the raster.
  return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI;
}

// A font's ascent and descent in pixels.
struct VerticalMetrics {
  double ascent, descent;
};

// The font must carry a point size, since pointSizeF() is -1 for one set in pixels. Dividing by
// 0.75 assumes 96 dots per inch: 12 points are 16 pixels.
VerticalMetrics design_metrics(const QFont& font) {
  const EmMetrics em = em_metrics(font);
  const double pixels = font.pointSizeF() / 0.75;
  return {em.ascent * pixels, em.descent * pixels};
}

QPointF snapped(QPointF p) {
  return QPointF(std::round(p.x()), std::round(p.y()));
}

QPainter::CompositionMode mode_for(uint32_t rop) {
  switch (rop) {
    case srcand:
      return QPainter::RasterOp_SourceAndDestination;
    case srcpaint:
      return QPainter::RasterOp_SourceOrDestination;
    case srcinvert:
      return QPainter::RasterOp_SourceXorDestination;
    case srcerase:
      return QPainter::RasterOp_SourceAndNotDestination;
    case notsrccopy:
      return QPainter::RasterOp_NotSource;
    case notsrcerase:
      return QPainter::RasterOp_NotSourceAndNotDestination;
    case mergepaint:
      return QPainter::RasterOp_NotSourceOrDestination;
    default:
      return QPainter::CompositionMode_SourceOver;
  }
}

}  // namespace

// The painter draws straight into `target`, so the image must outlive the canvas.
GdiCanvas::GdiCanvas(QImage& target, QPointF frame_org, QPointF frame_ext)
    : dc(frame_org, frame_ext, target.size()), painter_(&target), size_(target.size()) {
  painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                          QPainter::SmoothPixmapTransform);
}

GdiCanvas::GdiCanvas(QImage& target, const DeviceFrame& frame)
    : dc(frame), painter_(&target), size_(target.size()) {
  painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                          QPainter::SmoothPixmapTransform);
}

QPointF GdiCanvas::px(QPointF logical) const {
  return dc.map(logical);
}

QPolygonF GdiCanvas::to_raster(const QPolygonF& logical) const {
  return dc.transform().map(logical);
}

// No clip means no limit, but the set operations need a real area to work on, so the picture's
// rectangle stands in. Excluding a square from no clip thus leaves the picture with a hole.
QPainterPath GdiCanvas::clip_or_whole() const {
  if (dc.state.clip) return *dc.state.clip;
  QPainterPath whole;
  whole.addRect(QRectF(QPointF(0, 0), size_));
  return whole;
}

// Painting methods call this first, because dc.state.clip may have changed since the last call. It
// replaces the painter's clip outright, which also drops the narrower one that text() may have
// left.
void GdiCanvas::apply_clip() {
  if (dc.state.clip)
    painter_.setClipPath(*dc.state.clip);
  else
    painter_.setClipping(false);
}

void GdiCanvas::fill_and_stroke(const QPainterPath& raster_path) {
  if (recording_) {
    path_.addPath(raster_path);
    return;
  }
  apply_clip();
  QPainterPath path = raster_path;
  // The rule is set on a copy at paint time; a recorded path gets its own in fill_path or
  // select_clip_path.
  path.setFillRule(dc.state.winding_fill ? Qt::WindingFill : Qt::OddEvenFill);
  const QBrush brush = dc.qt_brush();
  if (brush.style() != Qt::NoBrush) {
    // Hatches and patterns leave gaps, which an opaque background fills first. Solid and texture
    // brushes are exempt.
    if (brush.style() != Qt::SolidPattern && brush.style() != Qt::TexturePattern &&
        dc.state.opaque_background)
      painter_.fillPath(path, dc.state.background_color);
    painter_.fillPath(path, brush);
  }
  // The outline comes last so that the fill does not cover its inner half.
  stroke(path);
}

void GdiCanvas::draw_open(const QPainterPath& path) {
  if (recording_) {
    path_.addPath(path);
    return;
  }
  apply_clip();
  stroke(path);
}

// Expects the clip to be in place already, and takes its path in raster pixels.
void GdiCanvas::stroke(const QPainterPath& path) {
  QPen pen = dc.qt_pen();
  if (pen.style() == Qt::NoPen) return;
  // No pen needs to be wider than the picture.
  pen.setWidthF(std::min(pen.widthF(), 2.0 * std::max(size_.width(), size_.height())));
  // A pen is centred on the middle of the pixels its coordinates name, half a pixel in; a pen of
  // a pixel or less draws whole pixels, as the device's own hairlines do.
  if (pen.widthF() > 1.5) return painter_.strokePath(path.translated(0.5, 0.5), pen);
  QPainterPath on_pixels = path;
  // Moves each point to a pixel centre, with halves going down: 10.4 and 10.5 become 10.5, while
  // 10.6 becomes 11.5.
  for (int i = 0; i < on_pixels.elementCount(); ++i) {
    const QPointF p = on_pixels.elementAt(i);
    on_pixels.setElementPositionAt(i, std::ceil(p.x() - 0.5) + 0.5, std::ceil(p.y() - 0.5) + 0.5);
  }
  painter_.strokePath(on_pixels, pen);
}

void GdiCanvas::line_to(QPointF p) {
  polyline_to(QPolygonF{p});
}

void GdiCanvas::polyline_to(const QPolygonF& points) {
  if (points.isEmpty()) return;
  // The start must be mapped before the position is overwritten with the last point below.
  const QPointF from = px(dc.state.position);
  const QPolygonF raster = to_raster(points);
  dc.state.position = points.back();
  if (recording_) {
    // The figure goes on from where the last one ended.
    if (path_.elementCount() == 0 || path_.currentPosition() != from) path_.moveTo(from);
    for (QPointF p : raster) path_.lineTo(p);
    return;
  }
  QPainterPath path(from);
  for (QPointF p : raster) path.lineTo(p);
  apply_clip();
  stroke(path);
}

void GdiCanvas::poly_bezier(const QPolygonF& points, bool from_position) {
  QPolygonF raster = to_raster(points);
  // From here raster[i] is points[i - 1], which the position index below allows for.
  if (from_position) raster.prepend(px(dc.state.position));
  if (raster.size() < 4) return;
  QPainterPath path(raster[0]);
  // A curve takes three points after its start; one or two left over at the end are ignored.
  for (qsizetype i = 1; i + 2 < raster.size(); i += 3) path.cubicTo(raster[i], raster[i + 1], raster[i + 2]);
  if (from_position) {
    // The end of the last complete curve. Seven points make raster.size() 8, so 7 / 3 * 3 - 1 = 5:
    // the sixth point, and the seventh is dropped.
    dc.state.position = points[(raster.size() - 1) / 3 * 3 - 1];
    if (recording_) {
      if (path_.elementCount() == 0 || path_.currentPosition() != raster[0]) path_.moveTo(raster[0]);
      // connectPath carries on the open figure, where the addPath in draw_open would begin a new
      // one and close_figure would close only that.
      path_.connectPath(path);
      return;
    }
  }
  draw_open(path);
}

void GdiCanvas::poly_draw(const QPolygonF& points, const QByteArray& types) {
  QPainterPath path(px(dc.state.position));
  const QPolygonF raster = to_raster(points);
  for (qsizetype i = 0; i < raster.size() && i < types.size(); ++i) {
    // The low bit is a flag that closes the figure; masking with 6 leaves the kind: 6 moves, 2
    // draws a line, 4 starts a curve of three points.
    const int type = types[i] & 6;
    if (type == 6) path.moveTo(raster[i]);
    if (type == 2) path.lineTo(raster[i]);
    if (type == 4 && i + 2 < raster.size()) {
      path.cubicTo(raster[i], raster[i + 1], raster[i + 2]);
      // Steps to the curve's end point, so that the position set below is where the curve ends.
      i += 2;
    }
    if (types[i] & 1) path.closeSubpath();
    dc.state.position = points[i];
  }
  draw_open(path);
}

void GdiCanvas::rectangle(QPointF a, QPointF b) {
  QPainterPath path;
  path.addRect(px_rect(a, b));
  fill_and_stroke(path);
}

void GdiCanvas::round_rectangle(QPointF a, QPointF b, QPointF corner) {
  QPainterPath path;
  // The far edges are left out, as in ellipse(). `corner` is the full size of the corner ellipse
  // while Qt wants radii, so a corner 20 pixels wide gives 10.
  path.addRoundedRect(px_rect(a, b).adjusted(0, 0, -1, -1), dc.map_width(corner.x()) / 2,
                      dc.map_height(corner.y()) / 2);
  fill_and_stroke(path);
}

void GdiCanvas::ellipse(QPointF a, QPointF b) {
  QPainterPath path;
  // The right and bottom edges do not belong to the box. With pixels 0 to 100 the ellipse spans 0
  // to 99, and a thin pen then marks pixel 99 as the last one.
  path.addEllipse(px_rect(a, b).adjusted(0, 0, -1, -1));
  fill_and_stroke(path);
}

void GdiCanvas::arc(ArcKind kind, QPointF a, QPointF b, QPointF start, QPointF end) {
  const QRectF box = px_rect(a, b).adjusted(0, 0, -1, -1);
  const double from = ellipse_angle(box, px(start));
  double sweep = ellipse_angle(box, px(end)) - from;
  // Arcs run counter-clockwise unless the file says otherwise; equal radials make the whole
  // ellipse.
  if (sweep <= 1e-9) sweep += 360;
  // The same two radials, run the other way: from 90 to 0 degrees the sweep is -90, raised to 270
  // counter-clockwise, and clockwise it is -90 again.
  if (dc.state.arcs_clockwise) sweep -= 360;
  QPainterPath path;
  // Starting at the centre makes arcTo add the first radius and closeSubpath the second. A chord
  // starts on the ellipse, so closing it draws the straight side.
  if (kind == ArcKind::pie) {
    path.moveTo(box.center());
  } else {
    path.arcMoveTo(box, from);
  }
  path.arcTo(box, from, sweep);
  if (kind == ArcKind::arc) return draw_open(path);
  path.closeSubpath();
  fill_and_stroke(path);
}

void GdiCanvas::polygon(const QPolygonF& points) {
  QPainterPath path;
  path.addPolygon(to_raster(points));
  // addPolygon leaves the figure open; closing it makes the pen draw the edge from the last point
  // to the first.
  path.closeSubpath();
  fill_and_stroke(path);
}

void GdiCanvas::arc_to(QPointF a, QPointF b, QPointF start, QPointF end) {
  const QRectF box = px_rect(a, b);
  const double from = ellipse_angle(box, px(start));
  double sweep = ellipse_angle(box, px(end)) - from;
  if (sweep <= 1e-9) sweep += 360;
  if (dc.state.arcs_clockwise) sweep -= 360;
  // Because the path starts at the current position, arcTo first draws a line from there to the
  // start of the arc.
  QPainterPath path(px(dc.state.position));
  path.arcTo(box, from, sweep);
  // The path ends in raster pixels, so its end is mapped back to logical units.
  dc.state.position = dc.transform().inverted().map(path.currentPosition());
  draw_open(path);
}

void GdiCanvas::angle_arc(QPointF centre, double radius, double start, double sweep) {
  const QRectF logical(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
  const QRectF box = px_rect(logical.topLeft(), logical.bottomRight());
  QPainterPath path(px(dc.state.position));
  // The angles go to Qt as given, in degrees with counter-clockwise positive; arcs_clockwise plays
  // no part here.
  path.arcTo(box, start, sweep);
  dc.state.position = dc.transform().inverted().map(path.currentPosition());
  draw_open(path);
}

void GdiCanvas::polyline(const QPolygonF& points) {
  QPainterPath path;
  path.addPolygon(to_raster(points));
  draw_open(path);
}

void GdiCanvas::poly_polyline(const QVector<QPolygonF>& polylines) {
  QPainterPath path;
  for (const QPolygonF& p : polylines) path.addPolygon(to_raster(p));
  draw_open(path);
}

// The polygons share one path so that the fill rule works across them: under odd-even, a square
// inside another becomes a hole. Filling them one by one would lose it.
void GdiCanvas::poly_polygon(const QVector<QPolygonF>& polygons) {
  QPainterPath path;
  for (const QPolygonF& p : polygons) {
    path.addPolygon(to_raster(p));
    path.closeSubpath();
  }
  fill_and_stroke(path);
}

void GdiCanvas::fill_with_brush(QPointF a, QPointF b) {
  apply_clip();
  const QBrush brush = dc.qt_brush();
  if (brush.style() != Qt::NoBrush) painter_.fillRect(px_rect(a, b), brush);
}

void GdiCanvas::set_pixel(QPointF p, QColor color) {
  apply_clip();
  const QPointF at = px(p);
  // Rounding down picks the pixel that contains the point: x = 3.7 fills column 3.
  painter_.fillRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1), color);
}

// text_align is a set of bits: 1 draws at the current position and moves it, 2 and 6 under mask 6
// mean right and centre, 8 and 24 under mask 24 mean bottom and baseline. Zero in a mask means
// left or top.
void GdiCanvas::text(QPointF p, const QString& text, const QVector<double>& dx, const TextOptions& options) {
  const DcState& s = dc.state;
  const bool update_position = s.text_align & 1;
  const QPointF origin = update_position ? s.position : p;
  // No glyph needs to be larger than twice the picture.
  const double limit = 2.0 * std::max(size_.width(), size_.height());
  const double wanted = s.font.height ? std::min(dc.map_height(s.font.height), limit) : 16.0;
  QFont font = dc.qt_font(wanted);
  if (s.font.height > 0) {
    // A positive height is the whole cell, ascent and descent together.
    const VerticalMetrics cell = design_metrics(font);
    // Scales the size so that the cell, not the em, has the wanted height: for 20 wanted and a
    // cell of 25, the size becomes 20 * 20 / 25 = 16.
    if (cell.ascent + cell.descent > 0) font = dc.qt_font(wanted * wanted / (cell.ascent + cell.descent));
  }
  if (s.font.width > 0) {
    const double natural = QFontMetricsF(font).averageCharWidth();
    const double width = std::min(dc.map_width(s.font.width), limit);
    // Stretch is a percentage, limited to the range Qt accepts: 8 pixels natural and 6 wanted give
    // 75.
    if (natural > 0) font.setStretch(std::clamp(int(std::lround(100 * width / natural)), 1, 4000));
  }
  const QFontMetricsF metrics(font);
  // Measured again, since the font may have been resized above.
  const VerticalMetrics vertical_metrics = design_metrics(font);
  const double sx = std::abs(dc.transform().m11());
  QVector<double> positions;
  double width = 0;
  if (!dx.isEmpty()) {
    // Each step is a logical advance, and a character starts where the ones before it end. Steps
    // 10, 12, 8 at scale 2 give positions 0, 20, 44 and width 60.
    for (double step : dx) {
      positions.push_back(width);
      width += step * sx;
    }
  } else {
    width = metrics.horizontalAdvance(text);
  }
  const int horizontal = s.text_align & 6, vertical = s.text_align & 24;
  const double x = horizontal == 6 ? -width / 2 : horizontal == 2 ? -width : 0;
  // drawText wants the baseline: below the origin by the ascent for top alignment, above it by the
  // descent for bottom.
  const double y = vertical == 24 ? 0 : vertical == 8 ? -vertical_metrics.descent : vertical_metrics.ascent;

  apply_clip();
  // The box is filled and clipped before the painter is rotated, so it stays upright whatever the
  // escapement.
  if (options.opaque_box && !options.box.isEmpty())
    painter_.fillRect(px_rect(options.box.topLeft(), options.box.bottomRight()), s.background_color);
  if (options.clip_to_box)
    painter_.setClipRect(px_rect(options.box.topLeft(), options.box.bottomRight()), Qt::IntersectClip);
  painter_.save();
  // Moving first and rotating second turns the text about its reference point. Escapement is in
  // tenths of a degree counter-clockwise and Qt turns clockwise, so 900 becomes -90 and the text
  // runs upwards.
  painter_.translate(snapped(px(origin)));
  painter_.rotate(-(s.font.escapement / 10.0));  // in double: the escapement may be the least int
  if (s.opaque_background)
    painter_.fillRect(
        QRectF(x, y - vertical_metrics.ascent, width, vertical_metrics.ascent + vertical_metrics.descent),
        s.background_color);
  painter_.setFont(font);
  painter_.setPen(s.text_color);
  if (positions.isEmpty()) {
    painter_.drawText(QPointF(x, y), text);
  } else {
    for (qsizetype i = 0; i < text.size() && i < positions.size(); ++i)
      painter_.drawText(QPointF(x + positions[i], y), QString(text[i]));
  }
  painter_.restore();
  // The width is in pixels and the position logical, hence the division, which a zero scale would
  // break.
  if (update_position && sx > 0)
    dc.state.position = origin + QPointF(horizontal == 2 ? -width / sx : width / sx, 0);
}

void GdiCanvas::bitmap(const QImage& image, QRectF source, QPointF dest, QPointF size, uint32_t raster_op) {
  apply_clip();
  // Bitmaps land on whole device pixels.
  const QPointF p0 = snapped(dc.map(dest)), p1 = snapped(dc.map(dest + size));
  const QRectF target = QRectF(p0, p1).normalized();
  // These cases return before `image` is looked at, so it may be empty for them.
  switch (raster_op) {
    case dstcopy:
      return;
    case blackness:
      painter_.fillRect(target, Qt::black);
      return;
    case whiteness:
      painter_.fillRect(target, Qt::white);
      return;
    case patcopy:
      painter_.fillRect(target, dc.qt_brush());
      return;
    case patinvert:
    case dstinvert: {
      painter_.save();
      painter_.setCompositionMode(raster_op == dstinvert ? QPainter::RasterOp_NotDestination
                                                         : QPainter::RasterOp_SourceXorDestination);
      // NotDestination ignores the colour, but something has to be painted for the pixels to flip.
      painter_.fillRect(target, raster_op == dstinvert ? QBrush(Qt::white) : dc.qt_brush());
      painter_.restore();
      return;
    }
    default:
      break;
  }
  // Only the part of the source that lies in the bitmap is copied.
  const QRect from = source.toAlignedRect().intersected(image.rect());
  if (from.isEmpty()) return;
  // RGB32 has no alpha, so source-over becomes a plain copy; blend() keeps the alpha instead.
  QImage part = image.copy(from).convertToFormat(QImage::Format_RGB32);
  // normalized() loses the direction, so a flipped target is made up for here: from x = 100 to 40,
  // the part is mirrored and drawn over 40 to 100.
  part = part.mirrored(p1.x() < p0.x(), p1.y() < p0.y());
  painter_.save();
  painter_.setCompositionMode(mode_for(raster_op));
  painter_.drawImage(target, part);
  painter_.restore();
}

void GdiCanvas::blend(const QImage& image, QRectF source, QPointF dest, QPointF size, int opacity) {
  apply_clip();
  const QPointF p0 = snapped(dc.map(dest)), p1 = snapped(dc.map(dest + size));
  const QRect from = source.toAlignedRect().intersected(image.rect());
  if (from.isEmpty()) return;
  painter_.save();
  // The constant opacity multiplies any alpha the image has: 128 gives about 0.5.
  painter_.setOpacity(std::clamp(opacity, 0, 255) / 255.0);
  painter_.drawImage(QRectF(p0, p1).normalized(),
                     image.copy(from).mirrored(p1.x() < p0.x(), p1.y() < p0.y()));
  painter_.restore();
}

void GdiCanvas::fill_region(const QPainterPath& logical, const QBrush& brush) {
  apply_clip();
  painter_.fillPath(dc.transform().map(logical), brush);
}

// Drops any path still being recorded.
void GdiCanvas::begin_path() {
  path_ = QPainterPath();
  recording_ = true;
}

void GdiCanvas::abort_path() {
  path_ = QPainterPath();
  recording_ = false;
}

void GdiCanvas::close_figure() {
  if (recording_) path_.closeSubpath();
}

void GdiCanvas::fill_path(bool stroke_too) {
  recording_ = false;
  QPainterPath path = path_;
  // The rule in force now counts, not the one set while the figures were recorded.
  path.setFillRule(dc.state.winding_fill ? Qt::WindingFill : Qt::OddEvenFill);
  apply_clip();
  const QBrush brush = dc.qt_brush();
  if (brush.style() != Qt::NoBrush) painter_.fillPath(path, brush);
  if (stroke_too) stroke(path);
  path_ = QPainterPath();
}

void GdiCanvas::stroke_path() {
  recording_ = false;
  apply_clip();
  stroke(path_);
  path_ = QPainterPath();
}

void GdiCanvas::combine_raster_clip(const QPainterPath& raster_path, int mode) {
  const QPainterPath current = clip_or_whole();
  switch (mode) {
    case 1:
      dc.state.clip = current.intersected(raster_path);
      break;
    case 2:
      dc.state.clip = current.united(raster_path);
      break;
    case 3:
      // Exclusive or: the union less the overlap.
      dc.state.clip = current.united(raster_path).subtracted(current.intersected(raster_path));
      break;
    case 4:
      dc.state.clip = current.subtracted(raster_path);
      break;
    default:
      dc.state.clip = raster_path;
      break;
  }
}

void GdiCanvas::select_clip_path(int mode) {
  recording_ = false;
  QPainterPath path = path_;
  path.setFillRule(dc.state.winding_fill ? Qt::WindingFill : Qt::OddEvenFill);
  // simplified() resolves overlaps under the fill rule just set, so the clip no longer depends on
  // it.
  combine_raster_clip(path.simplified(), mode);
  path_ = QPainterPath();
}

void GdiCanvas::combine_clip(const QPainterPath* device_region, int mode) {
  // Without a region only mode 5, plain replacement, has an effect: it removes the clip.
  if (!device_region) {
    if (mode == 5) dc.state.clip.reset();
    return;
  }
  // The region is in device units, so the logical transform does not apply.
  combine_raster_clip(dc.device_to_raster().map(*device_region), mode);
}

void GdiCanvas::intersect_clip(QPointF a, QPointF b) {
  QPainterPath rect;
  rect.addRect(px_rect(a, b));
  dc.state.clip = clip_or_whole().intersected(rect);
}

void GdiCanvas::exclude_clip(QPointF a, QPointF b) {
  QPainterPath rect;
  rect.addRect(px_rect(a, b));
  dc.state.clip = clip_or_whole().subtracted(rect);
}

void GdiCanvas::set_clip_region(const QPainterPath* logical_path) {
  // Replaces the clip without combining. It is stored in pixels, so later changes to the transform
  // do not move it.
  if (logical_path)
    dc.state.clip = dc.transform().map(*logical_path);
  else
    dc.state.clip.reset();
}

void GdiCanvas::offset_clip(QPointF offset) {
  if (!dc.state.clip) return;
  const QTransform t = dc.transform();
  // An offset is a distance, so only the scale applies and not the translation: 5 units at scale 2
  // move the clip 10 pixels.
  dc.state.clip = dc.state.clip->translated(offset.x() * t.m11(), offset.y() * t.m22());
}

}  // namespace tovra::gdi
