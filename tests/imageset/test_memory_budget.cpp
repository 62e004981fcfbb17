// A set of JPEG pictures larger than the memory budget of decoded pictures: their samples are let
// go and decoded again when needed, and the user sees and gets exactly what a set within the
// budget gives.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "imaging/sample_budget.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

constexpr int frames = 6;
// Large enough that the fitted view shows them reduced by blocks of two pixels or more.
constexpr int frame_width = 1280, frame_height = 960;

// Frame i of a field drifting by (3 i, 2 i) pixels, with a bright star at a known place, as a
// JPEG; and an alignment file marking every frame at its star, cut 40 pixels around it.
QString write_set(const QTemporaryDir& dir) {
  QString ini = "[main]\ncount=" + QString::number(frames) +
                "\nleft=40\nright=40\ntop=30\nbase=30\npath=" + dir.path() + "/\n";
  const QImage field = gradient_picture(frame_width + 40, frame_height + 40);
  for (int i = 0; i < frames; ++i) {
    QImage frame = field.copy(20 - 3 * i, 20 - 2 * i, frame_width, frame_height);
    const QPoint star(150 + 3 * i, 100 + 2 * i);
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) frame.setPixel(star + QPoint(dx, dy), qRgb(255, 255, 255));
    const QString name = QString("frame%1.jpg").arg(i);
    if (!frame.save(dir.filePath(name), "JPG", 92)) qFatal("cannot write %s", qPrintable(name));
    ini += QString("[pic_%1]\nname=%2\naligned=%3\nx=%4\ny=%5\n")
               .arg(i + 1)
               .arg(name)
               .arg(i < frames - 1 ? 1 : 0)  // the last stays uncut: exported from its file's bytes
               .arg(star.x())
               .arg(star.y());
  }
  const QString path = dir.filePath("night.tvr");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(ini.toUtf8()) < 0) qFatal("cannot write the set");
  return path;
}

// What the user sees and gets from the set: the canvas at each step, fitted and at 1:1, the
// pixels star finding and the difference view read, and the exported files.
struct Seen {
  QList<QImage> fitted, zoomed, stretched_zoomed, stretched_fitted, rasters;
  QList<QByteArray> exported;
  int fitted_width = 0;   // of the pictures in the fitted view
  int decoded_after = 0;  // pictures whose full samples were in memory at the end
  qint64 held_after = 0;  // the bytes they held
};

QImage canvas_shown(Ttovra_form& form) {
  return form.Image_canvas->grab().toImage();
}

Seen look_through(const QString& set_file, qint64 budget, const QString& export_to) {
  Seen seen;
  ScriptedDialogs dialogs;
  Ttovra_form form;
  tovra::set_picture_memory_budget(budget);  // after the settings file was read
  form.resize(800, 600);
  form.open_alignment_file(set_file);
  form.finish_loading();
  if (!dialogs.messages.isEmpty()) qFatal("%s", qPrintable(dialogs.messages[0].text));
  for (int i = 0; i < frames; ++i) {
    form.next_image();
    seen.fitted << canvas_shown(form);
  }
  seen.fitted_width = form.Image_canvas->shown_rect().width();
  form.Image_canvas->actual_size();
  for (int i = 0; i < frames; ++i) {
    form.next_image();
    seen.zoomed << canvas_shown(form);
  }
  // A stretch chosen for the set shows every picture through it, at 1:1 and fitted.
  form.set_same_stretch(true);
  form.stretch_chosen(tovra::Stretch::from_points(40, 110, 220));
  for (int i = 0; i < frames; ++i) {
    form.next_image();
    seen.stretched_zoomed << canvas_shown(form);
  }
  form.Image_canvas->fit_to_window();
  for (int i = 0; i < frames; ++i) {
    form.next_image();
    seen.stretched_fitted << canvas_shown(form);
  }
  form.stretch_chosen(tovra::Stretch::from_points(0, 127.5, 255));
  for (t_picture* r = form.set.first_picture; r; r = r->next) seen.rasters << r->picture->raster();
  for (const QString& name : form.export_images(export_to)) {
    QFile file(name);
    seen.exported << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
  }
  for (t_picture* r = form.set.first_picture; r; r = r->next)
    seen.decoded_after += r->picture->samples_decoded();
  seen.held_after = tovra::picture_memory_held();
  return seen;
}

}  // namespace

class MemoryBudgetTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void cleanup() { tovra::set_picture_memory_budget(0); }
  void set_beyond_the_budget_shows_and_exports_the_same_pixels();
  void samples_within_the_budget_stay_and_beyond_it_go();
};

void MemoryBudgetTest::set_beyond_the_budget_shows_and_exports_the_same_pixels() {
  QTemporaryDir dir;
  const QString set_file = write_set(dir);
  QVERIFY(QDir(dir.path()).mkdir("wide"));
  QVERIFY(QDir(dir.path()).mkdir("tight"));

  const Seen wide = look_through(set_file, qint64(1) << 30, dir.filePath("wide/out.bmp"));
  QCOMPARE(wide.decoded_after, frames);
  QVERIFY2(wide.fitted_width * 2 <= frame_width, qPrintable(QString::number(wide.fitted_width)));

  // Room for two cuts, and an eighth of that for the pictures used last: every step, the zoomed
  // view, the cuts and the export decode the pictures again.
  const qint64 budget = qint64(80) * 60 * 3 * 2;
  const Seen tight = look_through(set_file, budget, dir.filePath("tight/out.bmp"));
  QVERIFY2(tight.decoded_after <= 1, qPrintable(QString::number(tight.decoded_after)));
  QVERIFY(tight.held_after <= budget);

  QCOMPARE(tight.fitted.size(), frames);
  for (int i = 0; i < frames; ++i) {
    QCOMPARE(tight.fitted[i], wide.fitted[i]);
    QCOMPARE(tight.zoomed[i], wide.zoomed[i]);
    QCOMPARE(tight.stretched_zoomed[i], wide.stretched_zoomed[i]);
    QCOMPARE(tight.stretched_fitted[i], wide.stretched_fitted[i]);
    QCOMPARE(tight.rasters[i], wide.rasters[i]);
    QCOMPARE(tight.exported[i], wide.exported[i]);
  }
  // The cuts are cuts (80 x 60 around the star), and the steps showed different pictures.
  QCOMPARE(wide.rasters[0].size(), QSize(80, 60));
  QCOMPARE(wide.rasters[frames - 1].size(), QSize(frame_width, frame_height));
  QVERIFY(wide.zoomed[0] != wide.zoomed[1]);
  QVERIFY(wide.stretched_zoomed[0] != wide.zoomed[0]);
  QVERIFY(wide.stretched_fitted[0] != wide.fitted[0]);
}

void MemoryBudgetTest::samples_within_the_budget_stay_and_beyond_it_go() {
  // A set that fits keeps every picture decoded; once it does not, only a small cache of those
  // used last stays, and a picture used again is decoded again with the same pixels.
  const QImage samples = gradient_picture(100, 100).convertToFormat(QImage::Format_RGB888);
  int made = 0;
  auto make = [&](int) {
    ++made;
    return samples.copy();
  };
  const qint64 bytes = samples.sizeInBytes();
  tovra::set_picture_memory_budget(bytes * 4);
  std::vector<std::unique_ptr<tovra::ReleasableSamples>> set;
  for (int i = 0; i < 4; ++i) set.push_back(std::make_unique<tovra::ReleasableSamples>(samples.copy(), make));
  QCOMPARE(tovra::picture_memory_held(), bytes * 4);
  set.push_back(std::make_unique<tovra::ReleasableSamples>(samples.copy(), make));
  // Five do not fit four: all go but the one that came last (the cache holds an eighth).
  QCOMPARE(tovra::picture_memory_held(), bytes);
  QVERIFY(set.back()->decoded());
  QVERIFY(!set.front()->decoded());
  QCOMPARE(set.front()->full(), samples);
  QCOMPARE(made, 1);
  QVERIFY(!set.back()->decoded());
  // Letting the set go gives its memory back.
  set.clear();
  QCOMPARE(tovra::picture_memory_held(), 0);
  QCOMPARE(tovra::picture_memory_wanted(), 0);
}

QTEST_MAIN(MemoryBudgetTest)
#include "test_memory_budget.moc"
