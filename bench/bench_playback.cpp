// Timed playback through ten 6000 x 4000 pictures at a 1 ms interval on a 1280 x 800 canvas:
// steps and repaints per second, the cost of the first showing of each picture, and the peak
// memory of the process as a ratio to the pictures' raw pixel bytes.

#include <sys/resource.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "platform/interval_timer.h"
#include "widgets/application.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

constexpr int picture_count = 10;
constexpr QSize picture_size(6000, 4000);
constexpr QSize canvas_size(1280, 800);
constexpr double seconds_of_playback = 5.0;

// A dark sky with a few hundred bright stars, different in every picture.
QImage star_field(int seed) {
  QImage image(picture_size, QImage::Format_RGB32);
  image.fill(qRgb(8, 8, 16 + seed));
  QPainter painter(&image);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  quint32 state = 2654435761u * quint32(seed + 1);
  for (int i = 0; i < 400; ++i) {
    state = state * 1664525u + 1013904223u;
    const int x = int(state % quint32(picture_size.width()));
    state = state * 1664525u + 1013904223u;
    const int y = int(state % quint32(picture_size.height()));
    painter.drawEllipse(QPoint(x, y), 6, 6);
  }
  return image;
}

// Appends a record holding `image` to the set, the way opening a file does.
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

// Sizes the window so that the layout gives the canvas `canvas_size`.
void size_canvas(Ttovra_form& form) {
  for (int attempt = 0; attempt < 3 && form.Image_canvas->size() != canvas_size; ++attempt) {
    const QSize missing = canvas_size - form.Image_canvas->size();
    form.resize(form.size() + missing);
    QCoreApplication::processEvents();
  }
}

class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

double peak_resident_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) * 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  tovra::TovraApplication app(argc, argv);
  Ttovra_form form;
  form.show();
  QCoreApplication::processEvents();
  size_canvas(form);
  for (int i = 0; i < picture_count; ++i) append(form, star_field(i), i);
  const double raw_bytes = double(picture_count) * picture_size.width() * picture_size.height() * 4;

  PaintCounter counter;
  form.Image_canvas->installEventFilter(&counter);

  // The first showing of each picture makes its display copy.
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < picture_count; ++i) {
    form.picture_right_buttonClick();
    form.Image_canvas->repaint();
  }
  const double first_ms = double(clock.nsecsElapsed()) / 1e6 / picture_count;

  // Later showings: show_image and the repaint, each picture shown again as stepping does.
  std::vector<double> show_ms;
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < picture_count; ++i) {
      form.set.current_index = i;
      clock.restart();
      form.show_image();
      form.Image_canvas->repaint();
      show_ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
  std::sort(show_ms.begin(), show_ms.end());
  const double show_median_ms = show_ms[show_ms.size() / 2];

  int steps = 0;
  QObject::connect(form.image_timer, &tovra::IntervalTimer::timeout, [&] { ++steps; });
  form.msec_check->setChecked(true);
  form.interval_edit->setText("1");
  counter.paints = 0;
  form.animate_right_buttonClick();
  QEventLoop loop;
  QTimer::singleShot(int(seconds_of_playback * 1000), &loop, &QEventLoop::quit);
  clock.restart();
  loop.exec();
  const double elapsed = double(clock.nsecsElapsed()) / 1e9;
  form.stop_buttonClick();

  const double steps_per_second = steps / elapsed;
  const double paints_per_second = counter.paints / elapsed;
  const double memory_ratio = peak_resident_bytes() / raw_bytes;
  const QSize shown = form.Image_canvas->size();
  std::printf("canvas %dx%d, %d pictures of %dx%d, interval 1 ms\n", shown.width(), shown.height(),
              picture_count, picture_size.width(), picture_size.height());
  std::printf("first showing of a picture: %.1f ms per step (no target)\n", first_ms);
  std::printf("show_image with repaint, second and later showings: median %.2f ms (target < 5)\n",
              show_median_ms);
  std::printf("sustained timed playback: %.0f steps/s (target >= 60), %.0f repaints/s\n", steps_per_second,
              paints_per_second);
  std::printf("peak memory / raw pixel bytes: %.3f (target <= 1.3)\n", memory_ratio);
  const bool met =
      show_median_ms < 5 && steps_per_second >= 60 && paints_per_second >= 60 && memory_ratio <= 1.3;
  std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
  return met ? 0 : 1;
}
