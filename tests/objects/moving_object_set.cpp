/*
 * Makes a small set of synthetic frames on disk, loads them into a real form and drives that form
 * as a user would. The star and object positions are plain formulas in the frame number, and both
 * the drawn pixels and the clicks come from them, so a test can work out each expected mark. The
 * constructor must have loaded the frames before points are given or objects clicked, because
 * those steps work on the form's records.
 */
#include "moving_object_set.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <cmath>

#include "../codecs/exif_fixture.h"
#include "fits_fixtures.h"
#include "pictures/pictures.h"
#include "widgets/image_canvas.h"

namespace {

// Sky with a little noise, and the star and the object as Gaussians.
double value(int k, int x, int y) {
  // The remainder runs from 0 to 12, so the noise stays within -6 and 6. It depends on k, x and y
  // alone, which makes every run draw the same frames.
  double v = 1000 + (x * 7919 + y * 104729 + k * 31) % 13 - 6;
  for (const QPointF& at : {MovingObjectSet::star(k), MovingObjectSet::object(k)}) {
    // Half a pixel is added because positions count from the pixel's corner: a star at 60.5 has
    // its peak in the middle of pixel 60.
    const double dx = x + 0.5 - at.x(), dy = y + 0.5 - at.y();
    v += 8000 * std::exp(-(dx * dx + dy * dy) / (2 * 1.2 * 1.2));
  }
  return v;
}

QString start_time(int k) {
  return QDateTime(QDate(2024, 3, 1), QTime(22, 0), Qt::UTC)
      .addSecs(1800 * k)
      .toString("yyyy-MM-ddTHH:mm:ss");
}

QString write_fits_frame(const QString& path, int k, bool timed) {
  FitsImage image;
  image.width = MovingObjectSet::width;
  image.height = MovingObjectSet::height;
  image.bzero = 32768;
  image.value = [k](int x, int y) { return value(k, x, y); };
  if (timed) image.keys = {"DATE-OBS = '" + start_time(k) + "'", "EXPTIME = 60.0"};
  return write_fits(path, image);
}

// A JPEG of the frame with an EXIF block: the APP1 segment of the EXIF fixture put after the
// start marker of our own JPEG.
QString write_jpeg_frame(const QString& path, int k) {
  QImage image(MovingObjectSet::width, MovingObjectSet::height, QImage::Format_Grayscale8);
  // The sky at 1000 comes out near black, and a peak 8000 above it gives 266, which is held at
  // 255.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.scanLine(y)[x] = uchar(std::clamp((value(k, x, y) - 1000) / 30, 0.0, 255.0));
  QByteArray own;
  QBuffer buffer(&own);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 95);
  // EXIF writes a time as 2024:03:01 22:30:00, with colons in the date and a blank before the
  // hour.
  const QByteArray exif_time = start_time(k).replace('-', ':').replace('T', ' ').toLatin1();
  const QByteArray with_exif = jpeg_with_exif({}, {ascii_tag(exif_tag::date_time_original, exif_time)});
  // The two-byte start marker is skipped, and the growth in size over the plain JPEG is the length
  // of the segment. This holds as long as the fixture adds nothing else and puts it right after
  // the marker.
  const QByteArray app1 = with_exif.mid(2, with_exif.size() - plain_jpeg().size());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(own.left(2) + app1 + own.mid(2)) < 0)
    qFatal("cannot write %s", qPrintable(path));
  return path;
}

}  // namespace

QPointF MovingObjectSet::star(int k) {
  return QPointF(60.5 - 7 * k, 50.5 - 4 * k);
}

// Seen from the star, the object stands at (50, 30), (40, 30) and (30, 30) in the three frames:
// the drift of the field cancels out and 10 pixels a frame remain.
QPointF MovingObjectSet::object(int k) {
  return QPointF(110.5 - 17 * k, 80.5 - 4 * k);
}

MovingObjectSet::MovingObjectSet(FrameFiles files) {
  for (int k = 0; k < frames; ++k) {
    // The letters a, b and c are also how give_points names the frames.
    const QString name = dir.filePath(QString(QChar('a' + k)));
    if (files == FrameFiles::jpeg_timed)
      form.load_image(write_jpeg_frame(name + ".jpg", k));
    else
      form.load_image(write_fits_frame(name + ".fits", k, files == FrameFiles::fits_timed));
  }
  form.set.current_index = frames - 1;
  form.show_image();
  if (form.frame.cursor_mode != 1) form.cursor_buttonClick();
  form.set_snap_to_star(false);
}

void MovingObjectSet::give_points(const char* which) {
  for (const char* letter = which; *letter; ++letter) {
    const int k = *letter - 'a';
    t_picture* record = form.record_at(k);
    // The fraction is dropped before the offset is added: for frame a, 60.5 gives 60 + 184 = 244
    // and 50.5 gives 50 + 152 = 202.
    record->x = int(star(k).x()) + offset_left;
    record->y = int(star(k).y()) + offset_top;
    record->offset_left = offset_left;
    record->offset_top = offset_top;
    form.set.append_aligned(record);
  }
}

QPointF MovingObjectSet::object_shown(int k) const {
  const t_picture* record = form.record_at(k);
  if (!record->point_in_cut) return object(k);
  const QPoint point(record->x - record->offset_left, record->y - record->offset_top);
  // The object keeps its distance from the alignment point, so it moves by as much as the point
  // did. In frame a the point is at x = 60 and the object at 110.5; with the point at p in the
  // cut, the object is at p + 50.5.
  return object(k) - QPointF(point) + QPointF(*record->point_in_cut);
}

QPoint MovingObjectSet::canvas_at(QPointF at) const {
  const QPointF c = tovra::picture_to_canvas(form.Image_canvas->view(), at);
  // Rounding down gives the pixel that contains the position, also left of or above the canvas,
  // where a plain cast would round towards zero.
  return {int(std::floor(c.x())), int(std::floor(c.y()))};
}

void MovingObjectSet::click(Qt::MouseButton button, QPoint at) {
  QTest::mouseClick(form.Image_canvas, button, {}, at);
}

void MovingObjectSet::mark_every_object() {
  form.mark_object_item->trigger();
  // Each click moves the run on to the next frame, so the canvas position is worked out anew every
  // time, from the view then shown.
  for (int k = 0; k < frames; ++k) click(Qt::LeftButton, canvas_at(object_shown(k)));
}
