/*
 * Loads the program's pictures from compiled-in Qt resources; each loader calls init_resources
 * first, so callers need no set-up order.
 */
#include "platform/resources.h"

#include <QBitmap>
#include <QFile>

// Stays outside the namespace because Q_INIT_RESOURCE declares an external function that must be
// found at global scope.
static void init_compiled_resources() {
  Q_INIT_RESOURCE(resources);
}

namespace tovra {

void init_resources() {
  static bool done = false;
  if (!done) init_compiled_resources();
  done = true;
}

QCursor capture_cursor() {
  init_resources();
  const QPixmap reticle(":/tovra_cursor.png");
  return QCursor(reticle, reticle.width() / 2, reticle.height() / 2);
}

QPixmap load_glyph(const QString& name) {
  init_resources();
  QPixmap glyph(":/" + name + ".bmp");
  // White pixels inside the glyph's drawing turn transparent too.
  glyph.setMask(glyph.createMaskFromColor(Qt::white, Qt::MaskInColor));
  return glyph;
}

QIcon button_icon(const QString& name) {
  init_resources();
  return QIcon(":/buttons/" + name + ".png");
}

QIcon window_icon() {
  init_resources();
  return QIcon(":/window_icon.png");
}

QIcon application_icon() {
  init_resources();
  return QIcon(":/mainicon.png");
}

QByteArray splash_jpeg() {
  init_resources();
  QFile file(":/splash.jpg");
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

}  // namespace tovra
