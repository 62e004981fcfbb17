#pragma once
// Object marks of a record, the pixels they are held in, and their keys in the alignment file.
//
// A record's mark is held in the pixels that its point counts (see t_picture::object_mark): those of
// the picture as loaded while the record's picture is a cut of Align images, so that the mark and
// the point are written to the alignment file in the same pixels and are cut again on reading.

#include <QDateTime>
#include <QPointF>
#include <QString>
#include <optional>

class t_picture;

namespace tovra {
class IniFile;
}

// The record's mark in the pixels of the picture it holds now (its cut, once cut); none unmarked.
std::optional<QPointF> shown_mark(const t_picture& record);

// Marks `record` at `shown`, a place in the pixels of the picture it holds now, exposed at `time`.
void set_shown_mark(t_picture& record, QPointF shown, const QDateTime& time);

// The record's point is about to be taken anew on the picture it holds now: its mark moves into
// that picture's pixels, where the new point will count.  Call before the point changes.
void keep_mark_on_picture(t_picture& record);

// Writes the record's mark to its section as `object_x` and `object_y`, in the pixels of the
// section's x and y (with its left and top offsets when the section is aligned); nothing unmarked.
void write_object_mark(tovra::IniFile& ini, const QString& section, const t_picture& record);

// Reads the mark of `section` into `record`, just loaded and not yet cut, with its exposure time.
// A missing, malformed or non-finite value, or a place beyond the picture, leaves it unmarked.
void read_object_mark(const tovra::IniFile& ini, const QString& section, t_picture& record);

// The middle of the exposure of the record's image, as read when it joined the set.  Invalid when
// the file says nothing or only the day.
QDateTime object_exposure_time(const t_picture& record);
