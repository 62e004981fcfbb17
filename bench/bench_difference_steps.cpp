// Stepping through the difference view of five 6000 x 4000 16-bit frames (sky 1000, noise 10):
// the time a step takes when its difference is made at the step, as it was before the next
// difference was made ahead, and when it was made ahead on another thread while the previous
// difference was looked at (one second), each with the repaint.  Target: a step that finds its
// difference made is at least five times quicker.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "imaging/difference.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "star_frames.h"
#include "timing.h"
#include "widgets/application.h"
#include "widgets/image_canvas.h"

namespace {

constexpr int frame_count = 5;

double step_ms(Ttovra_form& form) {
  QElapsedTimer clock;
  clock.start();
  form.picture_right_buttonClick();
  form.Image_canvas->repaint();
  return double(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  tovra::TovraApplication app(argc, argv);
  Ttovra_form form;
  form.resize(1280, 900);
  form.show();
  QCoreApplication::processEvents();
  const std::vector<sky_frames::SkyStar> sky = sky_frames::sky_catalogue();
  for (int i = 0; i < frame_count; ++i)
    form.append_image(QString("frame%1.fits").arg(i),
                      std::make_unique<tovra::Picture>(sky_frames::frame(sky, QPointF(0, 0), 17u + i)));
  form.set.current_index = frame_count - 1;

  // What a step cost when its difference was made at the step.
  const tovra::Picture a = *form.record_at(1)->picture, reference = *form.record_at(0)->picture;
  const double made_at_step = median_ms(3, [&] { tovra::difference_picture(a, reference); });

  form.difference_item->trigger();  // shows the last frame's difference, the first is made ahead
  std::vector<double> steps;
  for (int i = 0; i < frame_count - 1; ++i) {
    QThread::msleep(1000);  // looking at the difference shown
    QCoreApplication::processEvents();
    steps.push_back(step_ms(form));
  }
  std::sort(steps.begin(), steps.end());
  const double ahead = steps[steps.size() / 2];
  std::printf(
      "%d frames of %dx%d, 16-bit: a difference made at the step %.0f ms; a step whose difference "
      "was made ahead %.1f ms (median of %zu, with the repaint); %.0f times quicker\n",
      frame_count, sky_frames::width, sky_frames::height, made_at_step, ahead, steps.size(),
      made_at_step / ahead);
  return made_at_step >= 5 * ahead ? 0 : 1;
}
