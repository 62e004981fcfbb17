// Speed of "Find the other points" through the main window: a capture run over eleven 6000 x 4000
// 16-bit frames of one field, the first pointed by hand, the reference star found in the other ten
// (drifted by up to a quarter of the frame) on the global thread pool.  Reported as the time per
// frame beside the time a user needs to point a frame by hand (about 2 s a click), with the
// target: ten frames under one second on two cores.  The processor time of the whole program is
// reported too: on a machine shared with other work the wall time grows with the load, while the
// processor time of all threads together is what the command would take on one idle core, an
// upper bound for two.  The target is judged on it.

#include <QApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "platform/resources.h"
#include "star_frames.h"
#include "widgets/dialogs.h"
#include "widgets/image_list_box.h"

namespace {

using namespace sky_frames;

constexpr int frames = 10;
constexpr double click_ms = 2000;  // a user finding and clicking the star in one frame

// Messages are counted, not shown.
class SilentDialogs : public tovra::UserDialogs {
 public:
  QString last_message;
  QStringList open_files(QWidget*, const tovra::FileRequest&) override { return {}; }
  QString save_file(QWidget*, const tovra::FileRequest&) override { return {}; }
  void message(QWidget*, const QString& text, const QString&, tovra::MessageIcon) override {
    last_message = text;
  }
};

t_picture* add_picture(Ttovra_form& form, tovra::Picture picture, const QString& name) {
  t_picture* last = form.set.first_picture;
  while (last && last->next) last = last->next;
  auto* record = new t_picture(last, std::make_unique<tovra::Picture>(std::move(picture)));
  record->name = name;
  if (!form.set.first_picture) form.set.first_picture = record;
  form.image_list_box->add_object(name, record);
  ++form.set.image_count;
  return record;
}

double process_cpu_ms() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Timing {
  double wall_ms, cpu_ms;
};

// One run: the first frame pointed on the star at `star`, then the command.
Timing run_once(Ttovra_form& form, QPoint star) {
  form.chain_buttonClick();
  form.Image_canvasMouseDown(Qt::LeftButton, {10, 10});
  t_picture* first = form.set.first_aligned;
  first->x = star.x();  // a picture larger than the panel: offsets 0
  first->y = star.y();
  QElapsedTimer clock;
  const double cpu_before = process_cpu_ms();
  clock.start();
  form.find_points_itemClick();
  return {clock.nsecsElapsed() / 1e6, process_cpu_ms() - cpu_before};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tovra::init_resources();
  SilentDialogs dialogs;
  tovra::set_dialogs(&dialogs);
  Ttovra_form form;
  if (form.frame.cursor_mode != 1) form.cursor_buttonClick();

  const std::vector<SkyStar> sky = sky_catalogue();
  const QPointF star = sky.back().centre;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> drift_x(-width / 4.0, width / 4.0),
      drift_y(-height / 4.0, height / 4.0);
  std::vector<QPointF> drifts = {{0, 0}};
  for (int i = 0; i < frames; ++i) drifts.push_back({drift_x(random), drift_y(random)});
  for (size_t i = 0; i < drifts.size(); ++i)
    add_picture(form, frame(sky, drifts[i], 10 + unsigned(i)), QString("f%1.fits").arg(i));

  std::vector<double> wall, cpu;
  int located = 0;
  for (int run = 0; run < 3; ++run) {
    const Timing t = run_once(form, QPoint(int(star.x()), int(star.y())));
    wall.push_back(t.wall_ms);
    cpu.push_back(t.cpu_ms);
    located = 0;
    for (size_t i = 1; i < drifts.size(); ++i) {
      const t_picture* r = form.record_at(int(i));
      const QPointF truth = star + drifts[i];
      located +=
          r->aligned && std::abs(r->x + 0.5 - truth.x()) <= 1.5 && std::abs(r->y + 0.5 - truth.y()) <= 1.5;
    }
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  const int threads = QThreadPool::globalInstance()->maxThreadCount();
  const double wall_ms = wall[wall.size() / 2], cpu_ms = cpu[cpu.size() / 2];
  std::printf("Find the other points, ten 6000x4000 frames, %d threads in the pool, median of %zu runs:\n",
              threads, wall.size());
  std::printf(
      "  wall time %.0f ms (%.0f ms a frame); processor time of all threads %.0f ms (%.0f ms a frame)\n",
      wall_ms, wall_ms / frames, cpu_ms, cpu_ms / frames);
  std::printf("  %.0f ms a frame against about %.0f ms a frame by hand: %.0f times faster (wall time)\n",
              wall_ms / frames, click_ms, click_ms * frames / wall_ms);
  std::printf("  %d of %d within a pixel; message: %s\n", located, frames,
              qPrintable(dialogs.last_message.simplified()));
  std::printf("  target: ten frames under 1000 ms on two cores; processor time %.0f ms\n", cpu_ms);
  const bool met = cpu_ms < 1000 && located == frames;
  std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
  tovra::set_dialogs(nullptr);
  return met ? 0 : 1;
}
