// When a marked image was exposed: the middle of its exposure, read from its file as it joined
// the set (see note_exposure_time), so that a mark carries its time.

#include "objects/object_marks.h"
#include "pictures/pictures.h"

QDateTime object_exposure_time(const t_picture& record) {
  if (!record.time || !record.time->has_time_of_day) return {};
  return record.time->mid;
}
