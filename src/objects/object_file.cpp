// A record's mark in the pixels of its picture as it is and as loaded, and its keys in the
// alignment file.

#include <cmath>

#include "objects/object_marks.h"
#include "pictures/pictures.h"
#include "platform/ini_file.h"

namespace {

// What the cut moved the picture by: the place of a pixel of the picture as loaded, less that of
// the same pixel in the cut.  Zero for a picture that is not a cut.
QPointF cut_shift(const t_picture& record) {
  if (!record.point_in_cut) return {};
  return QPointF(double(record.x) - record.offset_left, double(record.y) - record.offset_top) -
         QPointF(*record.point_in_cut);
}

// The point of a section counts x - left from the picture's corner to a pixel; the mark does the
// same, so that a click on pixel i stores i as the point would.
QPointF file_offset(const t_picture& record) {
  return record.aligned ? QPointF(record.offset_left - 0.5, record.offset_top - 0.5) : QPointF(-0.5, -0.5);
}

// Up to two decimals (a centroid's hundredth of a pixel), without trailing zeros.
QString number_text(double value) {
  QString text = QString::number(value, 'f', 2);
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text == "-0" ? "0" : text;
}

}  // namespace

std::optional<QPointF> shown_mark(const t_picture& record) {
  if (!record.object_mark) return std::nullopt;
  // A resampled picture: the mark is carried back through the registration.
  if (record.resampled_from) return record.resampled_from->inverted().map(*record.object_mark);
  return *record.object_mark - cut_shift(record);
}

void set_shown_mark(t_picture& record, QPointF shown, const QDateTime& time) {
  record.object_mark = record.resampled_from ? record.resampled_from->map(shown) : shown + cut_shift(record);
  record.object_time = time;
}

void keep_mark_on_picture(t_picture& record) {
  if (record.object_mark) record.object_mark = shown_mark(record);
}

void write_object_mark(tovra::IniFile& ini, const QString& section, const t_picture& record) {
  if (!record.object_mark) return;
  const QPointF at = *record.object_mark + file_offset(record);
  ini.write_string(section, "object_x", number_text(at.x()));
  ini.write_string(section, "object_y", number_text(at.y()));
}

void read_object_mark(const tovra::IniFile& ini, const QString& section, t_picture& record) {
  record.object_mark.reset();
  record.object_time = {};
  const auto x = ini.read_number(section, "object_x");
  const auto y = ini.read_number(section, "object_y");
  if (!x || !y || !record.picture) return;
  const QPointF at = QPointF(*x, *y) - file_offset(record);
  if (at.x() < 0 || at.y() < 0 || at.x() >= record.picture->width() || at.y() >= record.picture->height())
    return;
  record.object_mark = at;
  record.object_time = object_exposure_time(record);
}
