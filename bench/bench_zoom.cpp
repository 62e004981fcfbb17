// Stepping through ten 6000 x 4000 pictures looked at closely on a 1280 x 800 canvas: the first
// showing of each picture at actual size, later steps with their repaint, sustained timed
// playback; the same steps at half size (smooth copies of the part in view) for comparison; and
// a point taken with Snap to star on a star field.  Then a night of 150 FITS frames of
// 6000 x 4000 opened from their files and played at actual size (target >= 30 steps/s).

#include <sys/resource.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "camera_frame.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "platform/interval_timer.h"
#include "widgets/application.h"
#include "widgets/fitted_copies.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

constexpr int picture_count = 10;
constexpr QSize picture_size(6000, 4000);
constexpr QSize canvas_size(1280, 800);
constexpr double seconds_of_playback = 4.0;

// A dark sky with a few hundred soft stars, different in every picture.
QImage star_field(int seed) {
  QImage image(picture_size, QImage::Format_RGB32);
  image.fill(qRgb(8, 8, 16 + seed));
  QPainter painter(&image);
  painter.setPen(Qt::NoPen);
  quint32 state = 2654435761u * quint32(seed + 1);
  for (int i = 0; i < 400; ++i) {
    state = state * 1664525u + 1013904223u;
    const int x = int(state % quint32(picture_size.width()));
    state = state * 1664525u + 1013904223u;
    const int y = int(state % quint32(picture_size.height()));
    QRadialGradient glow(QPointF(x, y), 5);
    glow.setColorAt(0, Qt::white);
    glow.setColorAt(1, QColor(8, 8, 16));
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(x, y), 5, 5);
  }
  return image;
}

void append(Ttovra_form& form, QImage image, int number) {
  t_picture* last = form.set.first_picture;
  while (last && last->next) last = last->next;
  auto* record =
      new t_picture(last, std::make_unique<tovra::Picture>(tovra::PictureKind::bitmap, std::move(image)));
  record->name = QString("sky%1.bmp").arg(number);
  if (!form.set.first_picture) form.set.first_picture = record;
  form.set.current_picture = record;
  form.image_list_box->add_object(record->name, record);
  ++form.set.image_count;
}

void size_canvas(Ttovra_form& form) {
  for (int attempt = 0; attempt < 3 && form.Image_canvas->size() != canvas_size; ++attempt) {
    form.resize(form.size() + (canvas_size - form.Image_canvas->size()));
    QCoreApplication::processEvents();
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds of one step (show_image) and its repaint.
double step_ms(Ttovra_form& form, int index) {
  QElapsedTimer clock;
  clock.start();
  form.set.current_index = index;
  form.show_image();
  form.Image_canvas->repaint();
  return double(clock.nsecsElapsed()) / 1e6;
}

// Each picture shown once (the first showing), then three rounds of steps: median of each.
std::pair<double, double> first_and_later(Ttovra_form& form) {
  std::vector<double> first, later;
  for (int i = 0; i < picture_count; ++i) first.push_back(step_ms(form, i));
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < picture_count; ++i) later.push_back(step_ms(form, i));
  return {median(first), median(later)};
}

double playback_steps_per_second(Ttovra_form& form) {
  int steps = 0;
  auto counting = QObject::connect(form.image_timer, &tovra::IntervalTimer::timeout, [&] { ++steps; });
  form.msec_check->setChecked(true);
  form.interval_edit->setText("1");
  form.animate_right_buttonClick();
  QEventLoop loop;
  QTimer::singleShot(int(seconds_of_playback * 1000), &loop, &QEventLoop::quit);
  QElapsedTimer clock;
  clock.start();
  loop.exec();
  const double elapsed = double(clock.nsecsElapsed()) / 1e9;
  form.stop_buttonClick();
  QObject::disconnect(counting);
  return steps / elapsed;
}

// A point taken by a click on a star during a capture run, with Snap to star on.
double snap_click_ms(Ttovra_form& form) {
  form.fit_to_window_item->trigger();
  form.set_snap_to_star(true);
  form.chain_buttonClick();
  std::vector<double> times;
  QElapsedTimer clock;
  for (int i = 0; i < picture_count; ++i) {
    const QPoint at(300 + 37 * i, 200 + 23 * i);
    clock.start();
    form.Image_canvasMouseDown(Qt::LeftButton, at);
    times.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  return median(times);
}

// 150 FITS frames of 6000 x 4000 (copies of four different ones) opened from their files and
// played at actual size: steps a second, and the median of single steps with their repaint.
bool night_at_actual_size() {
  constexpr int frames = 150;
  QTemporaryDir dir;
  QStringList files;
  for (int i = 0; i < frames; ++i) {
    files << dir.filePath(QString("n%1.fits").arg(i, 3, 10, QChar('0')));
    const bool ok =
        i < 4 ? write_frame(files.last(), picture_size, 99 + i) : QFile::copy(files[i % 4], files.last());
    if (!ok) {
      std::printf("could not write the FITS frames\n");
      return false;
    }
  }
  Ttovra_form form;
  form.show();
  QCoreApplication::processEvents();
  size_canvas(form);
  QElapsedTimer opened;
  opened.start();
  form.open_image_files(files);
  // The window goes on while the frames load: the first is painted as soon as it is in.
  while (form.loading() && form.set.image_count == 0)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  form.Image_canvas->repaint();
  const double first_ms = opened.nsecsElapsed() / 1e6;
  form.finish_loading();
  const double all_ms = opened.nsecsElapsed() / 1e6;
  std::printf(
      "%d FITS frames of %dx%d opened: first painted %.0f ms after the open (target <= 1000), all in %.0f "
      "ms\n",
      form.set.image_count, picture_size.width(), picture_size.height(), first_ms, all_ms);
  form.Image_canvas->fitted_copies().wait();
  form.actual_size_item->trigger();
  std::vector<double> steps;
  for (int i = 0; i < frames; ++i) steps.push_back(step_ms(form, i));
  const double step = median(steps);
  // Processor time as well: on a machine shared with other work the wall time tells the load too.
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const double steps_per_second = playback_steps_per_second(form);
  getrusage(RUSAGE_SELF, &after);
  auto ms = [](const rusage& u) {
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
  };
  const double step_cpu = (ms(after) - ms(before)) / (steps_per_second * seconds_of_playback);
  std::printf(
      "%d FITS frames of %dx%d at actual size: steps with repaint median %.2f ms, timed playback "
      "%.0f steps/s (target >= 30), %.2f ms of processor time a step\n",
      form.set.image_count, picture_size.width(), picture_size.height(), step, steps_per_second, step_cpu);
  return form.set.image_count == frames && steps_per_second >= 30 && first_ms <= 1000;
}

}  // namespace

int main(int argc, char** argv) {
  tovra::TovraApplication app(argc, argv);
  Ttovra_form form;
  form.show();
  QCoreApplication::processEvents();
  size_canvas(form);
  for (int i = 0; i < picture_count; ++i) append(form, star_field(i), i);
  form.set.current_index = 0;
  form.show_image();

  form.actual_size_item->trigger();
  const auto [first_ms, later_ms] = first_and_later(form);
  const double steps_per_second = playback_steps_per_second(form);

  form.fit_to_window_item->trigger();
  form.zoom_in_item->trigger();  // the step above the fit: 1/4 of 6000 x 4000 on 1280 x 800
  form.zoom_in_item->trigger();
  const QString reduced = form.Image_canvas->zoom_text();
  const auto [reduced_first_ms, reduced_later_ms] = first_and_later(form);

  const double snap_ms = snap_click_ms(form);

  const QSize shown = form.Image_canvas->size();
  std::printf("canvas %dx%d, %d pictures of %dx%d\n", shown.width(), shown.height(), picture_count,
              picture_size.width(), picture_size.height());
  std::printf("actual size, first showing of each picture: median %.2f ms (target < 20)\n", first_ms);
  std::printf("actual size, later steps with repaint: median %.2f ms (target < 5)\n", later_ms);
  std::printf("actual size, sustained timed playback: %.0f steps/s (target >= 60)\n", steps_per_second);
  std::printf("%s, first showing: median %.2f ms, later steps: median %.2f ms (no target)\n",
              qPrintable(reduced), reduced_first_ms, reduced_later_ms);
  std::printf("point taken with Snap to star: median %.3f ms (target < 1)\n", snap_ms);
  bool met = first_ms < 20 && later_ms < 5 && steps_per_second >= 60 && snap_ms < 1;
  met = night_at_actual_size() && met;
  std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
  return met ? 0 : 1;
}
