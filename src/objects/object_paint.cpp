// Drawing the object marks over the shown picture: a small circle for each image's mark, placed
// through the alignment so that the track shows when the set blinks, the line through them in
// list order, the shown image's own mark standing out, and the motion in the lower left corner.

#include <QFontMetrics>
#include <QFrame>
#include <QPainter>
#include <algorithm>

#include "imaging/sky/sky_motion.h"
#include "main/tovra_form.h"
#include "objects/object_marks.h"
#include "pictures/pictures.h"
#include "sky/record_sky.h"
#include "widgets/canvas_geometry.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

constexpr double mark_radius = 5;      // canvas pixels
constexpr double own_mark_radius = 8;  // the shown image's mark
const QColor track_colour(90, 220, 255);
const QColor own_mark_colour(255, 200, 40);

// The lines from the lower left corner of `seen` up, the last line lowest.
void paint_text_lines(QPainter& painter, const QRect& seen, const QStringList& lines) {
  const QFontMetrics metrics(painter.font());
  int bottom = seen.bottom() + 1;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    const QRect box(seen.left(), bottom - metrics.height() - 2, metrics.horizontalAdvance(*line) + 8,
                    metrics.height() + 2);
    painter.fillRect(box, QColor(0, 0, 0, 150));
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, *line);
    bottom = box.top();
  }
}

}  // namespace

QRect Ttovra_form::seen_canvas_rect() const {
  QRect seen = Image_canvas->rect();
  if (lower_panel->isVisibleTo(this)) {
    const int panel_top = Image_canvas->mapFrom(this, lower_panel->mapTo(this, QPoint())).y();
    seen.setBottom(std::min(seen.bottom(), panel_top - 1));
  }
  return seen;
}

std::vector<tovra::ObjectMark> Ttovra_form::object_track(const t_picture* record) const {
  std::vector<tovra::ObjectMark> track;
  if (!record) return track;
  const std::optional<QPointF> anchor = view_anchor(record);
  for (int i = 0; i < image_list_box->count(); ++i) {
    const t_picture* other = record_at(i);
    const std::optional<QPointF> mark = other ? shown_mark(*other) : std::nullopt;
    if (!mark) continue;
    const std::optional<QPointF> other_anchor = other == record ? anchor : view_anchor(other);
    // Without points on both sides the two images cannot be laid over each other, unless neither has
    // one: then they are taken to show the field at the same place, as the blink shows them.
    if (anchor.has_value() != other_anchor.has_value()) continue;
    const QPointF at = anchor ? *mark - *other_anchor + *anchor : *mark;
    track.push_back({at, other->object_time});
  }
  return track;
}

QStringList Ttovra_form::object_text(const t_picture* record) const {
  QStringList lines;
  if (capture.chain_state == 4 && capture.awaiting_point) {
    QString hint =
        QString("Click the reference star: image %1 of %2").arg(set.current_index + 1).arg(set.image_count);
    if (set.first_aligned) hint += " - Ctrl+F finds it in the rest";
    lines << hint;
  }
  if (objects.marking)
    lines << QString("Mark the object: image %1 of %2").arg(set.current_index + 1).arg(set.image_count);
  // Where the shown image's mark lies on the sky, when the image has world coordinates.
  if (const auto sky = record ? mark_sky(*record) : std::nullopt)
    lines << "Object at " + tovra::format_sky_position(*sky);
  const std::vector<tovra::ObjectMark> track = object_track(record);
  if (track.size() < 2) return lines;
  // On the sky when the marked images have world coordinates: "/min and the position angle from
  // north through east, whatever the pictures' orientation.
  std::vector<tovra::SkyMark> on_sky;
  for (int i = 0; i < image_list_box->count(); ++i)
    if (const t_picture* other = record_at(i))
      if (const auto sky = mark_sky(*other)) on_sky.push_back({*sky, other->object_time});
  if (const auto motion = tovra::sky_motion(on_sky))
    lines << tovra::format_sky_motion(*motion);
  else if (const auto motion = tovra::object_motion(track))
    lines << tovra::format_motion(*motion);
  else
    lines << QString("%1 marks, no exposure times").arg(track.size());
  return lines;
}

void Ttovra_form::paint_object_marks(QPainter& painter, const tovra::CanvasView& view,
                                     const t_picture* record) const {
  const std::vector<tovra::ObjectMark> track = object_track(record);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPolygonF line;
  for (const tovra::ObjectMark& mark : track) line << tovra::picture_to_canvas(view, mark.position);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(track_colour, 1));
  if (line.size() >= 2) painter.drawPolyline(line);
  for (const QPointF& at : line) painter.drawEllipse(at, mark_radius, mark_radius);
  if (const auto own = record ? shown_mark(*record) : std::nullopt) {
    painter.setPen(QPen(own_mark_colour, 2));
    const QPointF at = tovra::picture_to_canvas(view, *own);
    painter.drawEllipse(at, own_mark_radius, own_mark_radius);
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QStringList lines = object_text(record);
  // On the canvas the text keeps clear of the lower panel; a picture painted elsewhere (an
  // exported frame) has its whole area in view.
  const QRect area = view.canvas == Image_canvas->size() ? seen_canvas_rect() : QRect(QPoint(), view.canvas);
  if (!lines.isEmpty()) paint_text_lines(painter, area, lines);
  painter.restore();
}
