#pragma once
// A window holding three pictures of a night's sequence, loaded through the open command: a.bmp
// without a time stamp, then b.fits and c.fits with DATE-OBS (c also with EXPTIME), grey star
// fields of 120 x 80 pixels.

#include <QTemporaryDir>

#include "fits_fixtures.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "widgets/image_canvas.h"

struct ReviewFixture {
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  Ttovra_form form;

  // Loads the bitmap first, so that the set starts without a time stamp; `with_fits` false loads
  // the bitmap alone.
  explicit ReviewFixture(bool with_fits = true) {
    load(with_fits ? QStringList{"a.bmp", "b.fits", "c.fits"} : QStringList{"a.bmp"});
  }

  void load(const QStringList& names) {
    QStringList files;
    for (const QString& name : names) files << write(name);
    dialogs.open_answers << files;
    form.add_buttonClick();
    form.finish_loading();
  }

  QString write(const QString& name) {
    const QString path = dir.filePath(name);
    if (name.endsWith(".bmp")) {
      gradient_picture(120, 80).convertToFormat(QImage::Format_Grayscale8).save(path);
      return path;
    }
    FitsImage image;
    image.width = 120;
    image.height = 80;
    const int star = name.startsWith('b') ? 40 : 60;
    image.value = [star](int x, int y) {
      return (x - star) * (x - star) + (y - 40) * (y - 40) < 9 ? 30000.0 : 1000.0 + x;
    };
    image.keys << "DATE-OBS = '2024-03-01T22:10:30' / start of the exposure";
    if (name.startsWith('c')) image.keys << "EXPTIME = 30.0 / seconds";
    return write_fits(path, image);
  }
};
