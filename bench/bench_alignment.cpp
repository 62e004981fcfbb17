// Speed of the alignment subsystem:
//  1. one mouse move of the crop frame during a capture run, with the repaint of what changed,
//     on a 1280 x 800 canvas: 1000 x 750 and 6000 x 4000 pictures side by side (target: median
//     under 1 ms, not growing with the picture's size);
//  2. Align images on ten 6000 x 4000 pictures, as a ratio to copying their pixels once with
//     memcpy in the same run (target: at most 2).

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/picture.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "platform/resources.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

QImage striped_picture(int width, int height, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
    const quint32 value = 0xff000000u | quint32((y * 2654435761u + seed) & 0x00ffffffu);
    std::fill(line, line + width, value);
    line[(y + seed) % width] = 0xffffffffu;
  }
  return image;
}

t_picture* add_picture(Ttovra_form& form, QImage raster, const QString& name) {
  t_picture* last = form.set.first_picture;
  while (last && last->next) last = last->next;
  auto* record =
      new t_picture(last, std::make_unique<tovra::Picture>(tovra::PictureKind::bitmap, std::move(raster)));
  record->name = name;
  if (!form.set.first_picture) form.set.first_picture = record;
  form.image_list_box->add_object(name, record);
  ++form.set.image_count;
  return record;
}

// Sizes the window so that the canvas is canvas_size, as the layout places it.
void size_canvas(Ttovra_form& form, QSize canvas_size) {
  form.show();
  QApplication::processEvents();
  for (int i = 0; i < 3 && form.Image_canvas->size() != canvas_size; ++i) {
    const QSize central = form.centralWidget()->size();
    const QSize wanted(canvas_size.width() + 2 + 174, canvas_size.height() + 2 + 47);
    form.resize(form.size() + (wanted - central));
    QApplication::processEvents();
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Counts the canvas's paint events, to show that each move repaints.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

double frame_move_median_ms(QSize picture_size, QSize frame_half) {
  Ttovra_form form;
  size_canvas(form, {1280, 800});
  add_picture(form, striped_picture(picture_size.width(), picture_size.height(), 1), "a.bmp");
  add_picture(form, striped_picture(picture_size.width(), picture_size.height(), 2), "b.bmp");
  form.cursor_buttonClick();
  form.chain_buttonClick();
  form.frame.frame_half_width = frame_half.width();
  form.frame.frame_half_height = frame_half.height();
  form.accept_frame_buttonClick();
  QApplication::processEvents();
  PaintCounter counter;
  form.Image_canvas->installEventFilter(&counter);

  const QRect shown = form.Image_canvas->shown_rect();
  const QPoint centre = form.Image_canvas->geometry().topLeft() + shown.center();
  std::vector<double> times;
  QElapsedTimer timer;
  for (int i = 0; i < 400; ++i) {
    const QPoint at = centre + QPoint((i % 80) * 3 - 120, (i % 50) * 2 - 50);
    timer.start();
    form.Image_canvasMouseMove(at);
    QApplication::processEvents();
    if (i >= 20) times.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::printf(
      "  canvas %dx%d, picture %dx%d, frame %dx%d: median %.3f ms, worst %.3f ms, %.2f paints a move\n",
      form.Image_canvas->width(), form.Image_canvas->height(), picture_size.width(), picture_size.height(),
      2 * frame_half.width(), 2 * frame_half.height(), median(times),
      *std::max_element(times.begin(), times.end()), counter.paints / 400.0);
  form.chain_buttonClick();
  return median(times);
}

void align_ratio() {
  constexpr int count = 10, width = 6000, height = 4000;
  Ttovra_form form;
  size_canvas(form, {1280, 800});
  form.set.clear_aligned();
  for (int i = 0; i < count; ++i) {
    t_picture* r = add_picture(form, striped_picture(width, height, i), QString("p%1.bmp").arg(i));
    r->x = 3000 + 7 * i;  // offsets 0: picture pixels
    r->y = 2000 - 5 * i;
    form.set.append_aligned(r);
  }
  QApplication::processEvents();

  // The reference: every picture's pixels copied once into a buffer already in memory.
  const size_t bytes = size_t(width) * height * 4;
  std::vector<unsigned char> buffer(bytes, 1);
  QElapsedTimer timer;
  timer.start();
  for (t_picture* r = form.set.first_aligned; r; r = r->next_aligned)
    std::memcpy(buffer.data(), r->picture->raster().constBits(), bytes);
  const double copy_ms = timer.nsecsElapsed() / 1e6;
  volatile unsigned char sink = buffer[bytes / 2];
  (void)sink;

  timer.start();
  form.align_buttonClick();
  const double align_ms = timer.nsecsElapsed() / 1e6;
  std::printf(
      "  10 pictures 6000x4000: Align images %.1f ms, memcpy of their pixels %.1f ms, ratio %.2f "
      "(target <= 2); cut %dx%d\n",
      align_ms, copy_ms, align_ms / copy_ms, form.crop.target_rect.right, form.crop.target_rect.bottom);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tovra::init_resources();
  std::printf("Frame mouse move during a capture run (target: median < 1 ms, not growing with size)\n");
  // The same frame in picture pixels, then a frame a quarter of each picture wide and high.
  const double small = frame_move_median_ms({1000, 750}, {100, 75});
  const double large = frame_move_median_ms({6000, 4000}, {100, 75});
  std::printf("  ratio 6000x4000 / 1000x750, same frame: %.2f\n", large / small);
  const double small_q = frame_move_median_ms({1000, 750}, {125, 94});
  const double large_q = frame_move_median_ms({6000, 4000}, {750, 500});
  std::printf("  ratio 6000x4000 / 1000x750, quarter frames: %.2f\n", large_q / small_q);
  std::printf("Align images\n");
  align_ratio();
  return 0;
}
