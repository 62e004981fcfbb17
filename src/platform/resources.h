#pragma once
// The program's own pictures: cursor, glyphs, icons, button pictures and the splash picture.

#include <QByteArray>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tovra {

// Makes the compiled-in resources available; safe to call more than once.
void init_resources();

// The red reticle, hot spot in its centre: the canvas's cursor while a point is awaited.
QCursor capture_cursor();
// A 23 x 23 glyph ("cross" or "frame") with its white background transparent.
QPixmap load_glyph(const QString& name);
// A tool-button picture by name (resources/buttons/<name>.png).
QIcon button_icon(const QString& name);
QIcon window_icon();       // an eye with a blue iris
QIcon application_icon();  // the reticle
// The splash picture's JPEG bytes.
QByteArray splash_jpeg();

}  // namespace tovra
