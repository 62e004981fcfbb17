#pragma once
// The export from the command line: the window's own reading, cutting and export, run on a window
// that is never shown, so that no display is needed.

#include <QString>

namespace tovra {

// Reads `alignment_file`, cuts its aligned images as opening it in the window does, and writes the
// list's pictures to the numbered names derived from `export_name`, as Export cropped images does.
// Prints each name written on the standard output; returns 0, or prints the message the window
// would have shown on the error output and returns 1.
int export_alignment_file(const QString& export_name, const QString& alignment_file);

// Reads `alignment_file` as opening it in the window does and writes the report of its marked
// images to `report_name`, as Align, Report observations does.  Prints the name written on the
// standard output; returns 0, or prints the message on the error output and returns 1.
int report_alignment_file(const QString& report_name, const QString& alignment_file);

}  // namespace tovra
