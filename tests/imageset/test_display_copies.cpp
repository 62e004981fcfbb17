// Every image of the set keeps a copy at its fitted size, made in the background as it joins the
// set: stepping paints the very pixels a freshly scaled copy holds, a new stretch reaches every
// image's copy, a new canvas size makes them all again, and a picture of linear data looked at
// at actual size shows the pixels of its own rendering.

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "codecs/picture_codec.h"
#include "fits_fixtures.h"
#include "imaging/picture.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "scripted_dialogs.h"
#include "widgets/fitted_copies.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

constexpr int width = 900, height = 640;

// A field that differs from picture to picture and from pixel to pixel, so that a copy of
// another picture, another size or a shifted one shows.
int texture(int number, int x, int y) {
  return (x * 7 + y * 13 + number * 50 + (x / 40 + y / 30) * 31) % 251;
}

QString write_png(const QString& path, int number, bool grey) {
  QImage image(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int v = texture(number, x, y);
      if (grey)
        image.scanLine(y)[x] = uchar(v);
      else
        image.setPixel(x, y, qRgb(v, 255 - v, (v * 3) % 256));
    }
  image.save(path);
  return path;
}

QString write_field(const QString& path, int number) {
  FitsImage image;
  image.bitpix = 16;
  image.bzero = 32768;
  image.width = width;
  image.height = height;
  image.value = [number](int x, int y) { return 1000.0 + 20 * texture(number, x, y); };
  return write_fits(path, image);
}

// The pages of mapped files this process holds, in kB.
qint64 resident_file_kb() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("RssFile:")) return line.mid(8).trimmed().split(' ').first().toLongLong();
  return -1;
}

// The mean difference of two pictures of one size, over their channels (0 to 255).
double mean_difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 255;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

enum class Kind { colour, grey, fits };

struct Window {
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  Ttovra_form form;

  explicit Window(Kind kind, int images = 3) {
    QStringList files;
    for (int i = 0; i < images; ++i) {
      const QString name = dir.filePath(QString("f%1").arg(i));
      files << (kind == Kind::fits ? write_field(name + ".fits", i)
                                   : write_png(name + ".png", i, kind == Kind::grey));
    }
    form.show();
    dialogs.open_answers << files;
    form.add_buttonClick();
    form.finish_loading();
  }
  tovra::FittedCopies& copies() { return form.Image_canvas->fitted_copies(); }
  QSize fitted_size(const t_picture* record) const {
    return tovra::fit_and_centre(record->picture->size(), form.Image_canvas->size()).size();
  }
  // The copy a record's picture would get if it were made now, as the canvas paints it.
  QImage fresh_copy(const t_picture* record) const {
    return form.shown_picture(record).scaled(fitted_size(record)).convertToFormat(QImage::Format_RGB32);
  }
  // The copy kept for a record, ready without being made now; null when there is none.
  QImage kept_copy(const t_picture* record) {
    const QImage copy = copies().ready(record, form.shown_picture(record), fitted_size(record));
    return copy.isNull() ? copy : copy.convertToFormat(QImage::Format_RGB32);
  }
  // What the canvas shows of the picture.
  QImage painted() const { return canvas_grab().copy(form.Image_canvas->shown_rect()); }
  // The canvas without the zoom written in its corner.
  QImage canvas_grab() const {
    auto* zoom = form.Image_canvas->findChild<QLabel*>();
    zoom->hide();
    const QImage grab = form.Image_canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    zoom->show();
    return grab;
  }
};

}  // namespace

class TestDisplayCopies : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void stepping_paints_the_fitted_copies_data() {
    QTest::addColumn<Kind>("kind");
    QTest::newRow("colour PNG") << Kind::colour;
    QTest::newRow("grey PNG") << Kind::grey;
    QTest::newRow("16-bit FITS") << Kind::fits;
  }
  void stepping_paints_the_fitted_copies() {
    QFETCH(Kind, kind);
    Window w(kind);
    w.copies().wait();
    QCOMPARE(w.copies().size(), 3);
    for (int i = 0; i < 3; ++i) {
      const t_picture* record = w.form.record_at(i);
      QVERIFY2(!w.kept_copy(record).isNull(), "every image gets its copy as it loads");
    }
    // Grey pictures keep one byte a pixel.
    const QImage::Format format = w.copies()
                                      .ready(w.form.record_at(0), w.form.shown_picture(w.form.record_at(0)),
                                             w.fitted_size(w.form.record_at(0)))
                                      .format();
    QCOMPARE(format == QImage::Format_Grayscale8, kind != Kind::colour);

    for (int step = 0; step < 4; ++step) {
      w.form.picture_right_buttonClick();
      const t_picture* record = w.form.record_at(w.form.set.current_index);
      QCOMPARE(w.form.Image_canvas->shown_rect().size(), w.fitted_size(record));
      QCOMPARE(w.painted(), w.fresh_copy(record));
    }
  }

  void a_new_stretch_reaches_every_copy() {
    Window w(Kind::fits);
    w.copies().wait();
    std::vector<QImage> before;
    for (int i = 0; i < 3; ++i) before.push_back(w.kept_copy(w.form.record_at(i)));

    w.form.set_same_stretch(true);
    w.form.stretch_chosen(tovra::Stretch::from_points(1500, 2500, 4000));
    // The shown image never shows a copy through the former stretch, even before the others are made.
    const t_picture* shown = w.form.record_at(w.form.set.current_index);
    QCOMPARE(w.painted(), w.fresh_copy(shown));
    w.copies().wait();
    for (int i = 0; i < 3; ++i) {
      const t_picture* record = w.form.record_at(i);
      const QImage kept = w.kept_copy(record);
      QVERIFY2(!kept.isNull(), qPrintable(QString("image %1 has no copy through the new stretch").arg(i)));
      QCOMPARE(kept, w.fresh_copy(record));
      QVERIFY(kept != before[size_t(i)]);
    }
    // Each copy of the 16-bit frames is kept at one byte a pixel beside its values at two.
    qint64 expected = 0;
    for (int i = 0; i < 3; ++i) {
      const t_picture* record = w.form.record_at(i);
      const QSize size = w.fitted_size(record);
      expected += w.copies().ready(record, w.form.shown_picture(record), size).sizeInBytes() +
                  2 * qint64(size.width()) * size.height();
    }
    QCOMPARE(w.copies().bytes(), expected);
  }

  void a_new_canvas_size_makes_every_copy_again() {
    Window w(Kind::colour);
    w.copies().wait();
    const QSize old_size = w.fitted_size(w.form.record_at(0));
    w.form.Image_canvas->resize(w.form.Image_canvas->size() - QSize(120, 90));
    QVERIFY(w.fitted_size(w.form.record_at(0)) != old_size);
    // Until its copy is made in the background, the former copy stands in, scaled to the new place.
    const QImage standing_in = w.painted();
    QVERIFY(w.copies().pending() > 0);
    QVERIFY(mean_difference(standing_in, w.fresh_copy(w.form.record_at(w.form.set.current_index))) < 30);
    w.copies().wait();
    for (int i = 0; i < 3; ++i) {
      const t_picture* record = w.form.record_at(i);
      QCOMPARE(w.kept_copy(record), w.fresh_copy(record));
    }
    w.form.picture_left_buttonClick();
    QCOMPARE(w.painted(), w.fresh_copy(w.form.record_at(w.form.set.current_index)));
  }

  void deleted_images_leave_no_copy() {
    Window w(Kind::grey);
    w.copies().wait();
    w.form.image_list_box->item(1)->setSelected(true);
    w.form.delete_buttonClick();
    QCOMPARE(w.copies().size(), 2);
  }

  void linear_data_at_actual_size_shows_its_rendering() {
    Window w(Kind::fits, 1);
    w.form.Image_canvas->actual_size();
    w.form.Image_canvas->pan_by(QPoint(-130, -70));
    const QRect placed = w.form.Image_canvas->shown_rect();
    const QImage grab = w.canvas_grab();
    // The overview stands in the upper left corner while zoomed in: compare the lower right quarter.
    QRect visible = placed & w.form.Image_canvas->rect();
    visible.setTopLeft(visible.center());
    const QImage rendering = w.form.shown_picture(w.form.record_at(0)).raster();
    QCOMPARE(grab.copy(visible),
             rendering.copy(visible.translated(-placed.topLeft())).convertToFormat(QImage::Format_RGB32));
  }

  // A FITS frame used in place in its file gives the file's pages back once its copy is made, so
  // that a night of frames does not hold every frame it read; its values read the same afterwards.
  void a_frames_pages_go_back_to_the_file_cache() {
    QTemporaryDir dir;
    FitsImage image;
    image.bitpix = 16;
    image.bzero = 32768;
    image.width = 4000;
    image.height = 3000;  // 24 MB of samples
    image.value = [](int x, int y) { return 1000.0 + 20 * texture(7, x, y); };
    const tovra::Picture picture = tovra::load_picture(write_fits(dir.filePath("frame.fits"), image));
    const auto sum = [&] {
      double total = 0;
      for (int y = 0; y < image.height; y += 7)
        for (int x = 0; x < image.width; x += 3) total += picture.data()->value(x, y);
      return total;
    };
    const double before = sum();  // every page read
    const qint64 held = resident_file_kb();
    tovra::FittedCopies copies;
    QVERIFY(!copies.make_now(&picture, picture, QSize(800, 600)).isNull());
    const qint64 after = resident_file_kb();
    QVERIFY2(held - after > 20000,
             qPrintable(QString("%1 kB of files resident before, %2 after").arg(held).arg(after)));
    QCOMPARE(sum(), before);
  }
};

QTEST_MAIN(TestDisplayCopies)
#include "test_display_copies.moc"
