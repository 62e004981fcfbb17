// Align > Solve sky position through the window: a set of frames rendered from real Tycho-2 stars,
// turned and flipped against each other, registered by Find the other points; solving one image
// gives every image of the set its world coordinates for the picture as loaded, before and after
// Align images.  Without the solver the command names the packages to install.

#include <QAction>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "fits_fixtures.h"
#include "imaging/sky/plate_solver.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "platform/ini_file.h"
#include "scripted_dialogs.h"
#include "sky/record_sky.h"
#include "test_support.h"
#include "tycho_field.h"
#include "widgets/canvas_geometry.h"
#include "widgets/image_canvas.h"

namespace {

// The frames' true places: the second drifted and turned a little, the third after a meridian flip.
const TanField fields[] = {{150.2, 20.3, 6, 30, false, 1000, 700},
                           {150.25, 20.27, 6, 32.5, false, 1000, 700},
                           {150.17, 20.32, 6, 210.4, false, 1000, 700}};

double worst_error(const QStringList& cards, const TanField& field) {
  const QStringList truth = tan_cards(field);
  double worst = 0;
  for (double x : {1.0, (field.width + 1) / 2.0, double(field.width)})
    for (double y : {1.0, (field.height + 1) / 2.0, double(field.height)}) {
      const auto got = sky_at(cards, x, y), want = sky_at(truth, x, y);
      if (!got || !want) return 1e9;
      worst = std::max(worst, separation_arcsec(*got, *want));
    }
  return worst;
}

enum class Kind { fits, png16, png8 };

// Writes the frames as FITS files without a WCS, or as 16-bit or 8-bit PNG files.
QStringList write_frames(const QTemporaryDir& dir, const std::vector<CatalogStar>& stars, Kind kind) {
  const bool fits = kind == Kind::fits;
  QStringList files;
  for (int i = 0; i < 3; ++i) {
    const auto data = render_tycho_frame(fields[i], stars, 40 + unsigned(i), 300);
    const QString name = dir.filePath(QString("%1.%2").arg(QChar('a' + i)).arg(fits ? "fits" : "png"));
    if (fits) {
      FitsImage image;
      image.bitpix = 16;
      image.bzero = 32768;
      image.width = data->width;
      image.height = data->height;
      image.value = [data](int x, int y) { return double(data->value(x, y)); };
      write_fits(name, image);
    } else if (kind == Kind::png8) {
      QImage image(data->width, data->height, QImage::Format_Grayscale8);
      for (int y = 0; y < data->height; ++y)
        for (int x = 0; x < data->width; ++x)
          image.scanLine(y)[x] = uchar(std::clamp((data->value(x, y) - 950) / 8, 0.0, 255.0));
      image.save(name);
    } else {
      QImage image(data->width, data->height, QImage::Format_Grayscale16);
      for (int y = 0; y < data->height; ++y)
        for (int x = 0; x < data->width; ++x)
          reinterpret_cast<quint16*>(image.scanLine(y))[x] = quint16(data->value(x, y));
      image.save(name);
    }
    files << name;
  }
  return files;
}

}  // namespace

Q_DECLARE_METATYPE(Kind)

class SolveSkyTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void solving_one_image_places_the_set_data();
  void solving_one_image_places_the_set();
  void missing_solver_names_the_packages();
};

void SolveSkyTest::solving_one_image_places_the_set_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<bool>("align");
  QTest::newRow("FITS without WCS, aligned") << Kind::fits << true;
  QTest::newRow("16-bit PNG, aligned") << Kind::png16 << true;
  QTest::newRow("8-bit PNG, aligned") << Kind::png8 << true;
  QTest::newRow("16-bit PNG, registered only") << Kind::png16 << false;
}

void SolveSkyTest::solving_one_image_places_the_set() {
  QFETCH(Kind, kind);
  QFETCH(bool, align);
  const auto where = tovra::sky::locate_solver({});
  if (!where.missing.isEmpty()) QSKIP(qPrintable(where.missing));
  const auto stars = tycho_stars(finest_tycho_index(where.index_folder), fields[0].ra, fields[0].dec, 1.3);
  QVERIFY(stars.size() > 20);
  QTemporaryDir dir;
  const QStringList files = write_frames(dir, stars, kind);

  ScriptedDialogs dialogs;
  Ttovra_form form;
  dialogs.open_answers << files;
  form.add_buttonClick();
  form.finish_loading();
  QCOMPARE(form.set.image_count, 3);
  if (form.frame.cursor_mode != 1) form.cursor_buttonClick();
  form.set_snap_to_star(true);
  form.chain_buttonClick();
  // The reference star: the brightest unsaturated catalogue star well inside the first frame.
  std::optional<QPointF> reference;
  double brightest = 99;
  for (const CatalogStar& s : stars) {
    const auto at = pixel_of(fields[0], s.ra, s.dec);
    if (at && s.magnitude > 9 && s.magnitude < brightest && at->x() > 150 && at->y() > 150 &&
        at->x() < fields[0].width - 150 && at->y() < fields[0].height - 150) {
      brightest = s.magnitude;
      reference = at;
    }
  }
  QVERIFY(reference);
  form.Image_canvasMouseDown(Qt::LeftButton,
                             tovra::picture_to_canvas(form.Image_canvas->view(), *reference).toPoint());
  QVERIFY(form.find_points_item->isEnabled());
  form.find_points_item->trigger();
  QVERIFY2(dialogs.messages.size() == 1 && dialogs.messages[0].text.contains("found in 2 of 2"),
           qPrintable(dialogs.messages.value(0).text));
  if (align) form.align_images_item->trigger();

  // The turned frame is shown and solved.
  form.set.current_index = 2;
  form.show_image();
  dialogs.messages.clear();
  form.solve_sky_item->trigger();
  QCOMPARE(dialogs.messages.size(), 1);
  QVERIFY2(dialogs.messages[0].text.contains("c.") && dialogs.messages[0].text.contains("was solved") &&
               dialogs.messages[0].text.contains("2 other aligned images"),
           qPrintable(dialogs.messages[0].text));
  QCOMPARE(dialogs.messages[0].icon, tovra::MessageIcon::information);
  QVERIFY(!dialogs.progress_texts.isEmpty());
  for (int i = 0; i < 3; ++i) {
    const t_picture* record = form.record_at(i);
    const double error = worst_error(record->solved_wcs, fields[i]);
    // The solved image within 1"; the others add the registration's own error.
    QVERIFY2(error < (i == 2 ? 1.0 : 2.0), qPrintable(QString("%1: %2\" off").arg(record->name).arg(error)));
  }

  // Saved with the set, the solution comes back when the set is opened again.
  const QString saved = dir.filePath("set.tvr");
  dialogs.save_answers << saved;
  form.write_buttonClick();
  {
    Ttovra_form reopened;
    reopened.read_file(saved);
    reopened.finish_loading();
    QCOMPARE(reopened.set.image_count, 3);
    for (int i = 0; i < 3; ++i) {
      const t_picture* record = reopened.record_at(i);
      QVERIFY2(worst_error(record->solved_wcs, fields[i]) < (i == 2 ? 1.0 : 2.0), qPrintable(record->name));
      QVERIFY(record_wcs(*record));
    }
  }
  // Kept for a picture of another size, with a card missing, or without its sky axes: left out.
  {
    tovra::IniFile edited(saved);
    edited.write_string("pic_1", "wcs_size", "999x999");
    edited.write_integer("pic_2", "wcs_cards", edited.read_integer("pic_2", "wcs_cards", 0) + 1);
    for (int n = 1; n <= edited.read_integer("pic_3", "wcs_cards", 0); ++n)
      if (const QString key = "wcs_" + QString::number(n);
          edited.read_string("pic_3", key, {}).startsWith("CTYPE"))
        edited.write_string("pic_3", key, "COMMENT no axis");
    edited.save();
  }
  Ttovra_form edited_set;
  edited_set.read_file(saved);
  edited_set.finish_loading();
  QCOMPARE(edited_set.set.image_count, 3);
  for (int i = 0; i < 3; ++i)
    QVERIFY2(edited_set.record_at(i)->solved_wcs.isEmpty(), qPrintable(QString::number(i)));
}

void SolveSkyTest::missing_solver_names_the_packages() {
  QTemporaryDir dir;
  const QString file = dir.filePath("a.png");
  QImage image(200, 150, QImage::Format_Grayscale8);
  image.fill(20);
  QVERIFY(image.save(file));
  ScriptedDialogs dialogs;
  Ttovra_form form;
  dialogs.open_answers << QStringList{file};
  form.add_buttonClick();
  form.finish_loading();
  qputenv("TOVRA_SOLVE_FIELD", dir.filePath("solve-field").toLocal8Bit());
  form.solve_sky_item->trigger();
  qunsetenv("TOVRA_SOLVE_FIELD");
  QCOMPARE(dialogs.messages.size(), 1);
  const QString text = dialogs.messages[0].text;
  QVERIFY2(text.contains("\"astrometry.net\"") && text.contains("\"astrometry-data-tycho2\""),
           qPrintable(text));
  QCOMPARE(dialogs.messages[0].icon, tovra::MessageIcon::warning);
  QVERIFY(form.record_at(0)->solved_wcs.isEmpty());
}

QTEST_MAIN(SolveSkyTest)
#include "test_solve_sky.moc"
