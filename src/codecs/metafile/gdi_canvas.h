#pragma once
// Drawing with the state of a device context: the shapes, text and bitmaps of metafile records
// in logical units, drawn on a raster through QPainter.  Players parse records and call these.

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QString>
#include <QVector>

#include "codecs/metafile/gdi_state.h"

namespace tovra::gdi {

enum class ArcKind { arc, pie, chord };

class GdiCanvas {
 public:
  // Draws on `target` (kept alive by the caller); the frame in logical units fills it.
  GdiCanvas(QImage& target, QPointF frame_org, QPointF frame_ext);
  // Draws on `target` with the device of an enhanced metafile.
  GdiCanvas(QImage& target, const DeviceFrame& frame);

  DeviceContext dc;

  void move_to(QPointF p) { dc.state.position = p; }
  void line_to(QPointF p);
  void rectangle(QPointF a, QPointF b);
  void round_rectangle(QPointF a, QPointF b, QPointF corner);
  void ellipse(QPointF a, QPointF b);
  void arc(ArcKind kind, QPointF a, QPointF b, QPointF start, QPointF end);
  void polygon(const QPolygonF& points);
  void polyline(const QPolygonF& points);
  void poly_polygon(const QVector<QPolygonF>& polygons);
  void poly_polyline(const QVector<QPolygonF>& polylines);
  // Lines or Bézier curves from the current position through `points`, which it then ends at.
  void polyline_to(const QPolygonF& points);
  void poly_bezier(const QPolygonF& points, bool from_position);
  // Points with PT_MOVETO, PT_LINETO, PT_BEZIERTO and PT_CLOSEFIGURE types.
  void poly_draw(const QPolygonF& points, const QByteArray& types);
  void angle_arc(QPointF centre, double radius, double start, double sweep);
  void arc_to(QPointF a, QPointF b, QPointF start, QPointF end);
  // Fills a rectangle with the selected brush (a pattern block transfer).
  void fill_with_brush(QPointF a, QPointF b);
  void set_pixel(QPointF p, QColor color);

  // Text at `p` (or the current position when the alignment says so), with the advances `dx`
  // in logical units when the record gives them; `box` is the opaque or clipping rectangle.
  struct TextOptions {
    QRectF box;  // logical; empty when none
    bool opaque_box = false, clip_to_box = false;
  };
  void text(QPointF p, const QString& text, const QVector<double>& dx, const TextOptions& options);

  // Draws `image` (or its part `source`) into the logical rectangle at `dest` of size `size`.
  void bitmap(const QImage& image, QRectF source, QPointF dest, QPointF size, uint32_t raster_op);
  // Blends `image` (with alpha) into the rectangle, with a further constant opacity 0..255.
  void blend(const QImage& image, QRectF source, QPointF dest, QPointF size, int opacity);
  // Fills a region given in logical units with `brush`.
  void fill_region(const QPainterPath& logical, const QBrush& brush);

  // Paths: between begin_path and end_path the drawing calls add to the path instead.
  void begin_path();
  void end_path() { recording_ = false; }
  void abort_path();
  void close_figure();
  void fill_path(bool stroke_too);
  void stroke_path();
  // Combines the clip with the path, or with a region in device pixels (RGN_AND .. RGN_COPY).
  void select_clip_path(int mode);
  void combine_clip(const QPainterPath* device_region, int mode);

  // Clipping in logical units.
  void intersect_clip(QPointF a, QPointF b);
  void exclude_clip(QPointF a, QPointF b);
  void set_clip_region(const QPainterPath* logical_path);
  void offset_clip(QPointF offset);

 private:
  void apply_clip();
  void fill_and_stroke(const QPainterPath& path);
  void stroke(const QPainterPath& path);
  QPainterPath clip_or_whole() const;

  void combine_raster_clip(const QPainterPath& raster_path, int mode);
  // Logical coordinates on the raster, on whole pixels as the device's integer coordinates are.
  QPointF px(QPointF logical) const;
  QRectF px_rect(QPointF a, QPointF b) const { return QRectF(px(a), px(b)).normalized(); }
  QPolygonF to_raster(const QPolygonF& logical) const;
  void draw_open(const QPainterPath& path);

  QPainter painter_;
  QSize size_;
  QPainterPath path_;  // the path being or last recorded, in raster pixels
  bool recording_ = false;
};

}  // namespace tovra::gdi
