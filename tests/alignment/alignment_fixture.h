#pragma once
// A form with a few distinct pictures loaded, for the capture, cut and frame tests.

#include <QImage>
#include <QTemporaryDir>

#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "test_support.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

// Loads `count` distinct pictures of `size` as files named a.bmp, b.bmp, ... (the last one of a
// JPEG set: `jpeg_last`) and shows the last, as an open operation would, with the point cursor.  Returns the
// rasters as loaded.
inline QList<QImage> load_pictures(Ttovra_form& form, const QTemporaryDir& dir, int count, QSize size,
                                   bool jpeg_last = false) {
  QList<QImage> rasters;
  for (int i = 0; i < count; ++i) {
    const QImage image =
        gradient_picture(size.width() + 3 * i, size.height()).copy(3 * i, 0, size.width(), size.height());
    const bool jpeg = jpeg_last && i == count - 1;
    const QString path = dir.filePath(QString(QChar('a' + i)) + (jpeg ? ".jpg" : ".bmp"));
    if (!image.save(path)) qFatal("cannot write %s", qPrintable(path));
    form.load_image(path);
    rasters << form.record_at(i)->picture->raster();
  }
  form.set.current_index = form.set.image_count - 1;
  form.show_image();
  // The tests start with the point cursor and take points where they click, whatever a
  // settings file beside them says.
  if (form.frame.cursor_mode != 1) form.cursor_buttonClick();
  form.set_snap_to_star(false);
  return rasters;
}

// The names along the aligned chain, from its first record.
inline QStringList aligned_names(const Ttovra_form& form) {
  QStringList names;
  for (const t_picture* r = form.set.first_aligned; r && names.size() < 100; r = r->next_aligned)
    names << r->name;
  return names;
}

// The point a record holds, in its picture's own pixels.
inline QPoint point_of(const t_picture* r) {
  return {r->x - r->offset_left, r->y - r->offset_top};
}
