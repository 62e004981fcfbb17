// Speed of star finding on 6000 x 4000 16-bit frames (Gaussian stars on a noisy sky):
//  1. snapping a click to a star, with the radius of a picture shown at full size (6 pixels) and
//     zoomed out ten times (60 pixels) (target: under 1 ms a click);
//  2. finding the reference star in ten frames drifted by up to a quarter of the frame, two frames
//     at a time on two threads (target: ten frames under 1 s), with the time per frame on one thread.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineF>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "imaging/picture.h"
#include "imaging/star_centroid.h"
#include "imaging/star_matcher.h"
#include "star_frames.h"
#include "timing.h"

namespace {

using namespace sky_frames;

// The processor time of the calling thread, in milliseconds: unlike the wall time, it does not
// count the time that other programs on a busy machine take from it.
double thread_cpu_ms() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

bool near(std::optional<QPoint> found, QPointF truth) {
  return found && std::abs(found->x() + 0.5 - truth.x()) <= 1.5 &&
         std::abs(found->y() + 0.5 - truth.y()) <= 1.5;
}

// Median and greatest time of snapping clicks a few pixels off each of the brightest stars in the
// frame and on empty sky.
void measure_snap(const tovra::Picture& picture, const std::vector<SkyStar>& sky, double radius, bool& met) {
  std::vector<double> times;
  int snapped = 0, stars = 0;
  std::mt19937 random(9);
  std::uniform_int_distribution<int> anywhere_x(100, width - 100), anywhere_y(100, height - 100);
  for (const SkyStar& s : sky) {
    if (s.centre.x() < 10 || s.centre.y() < 10 || s.centre.x() > width - 10 || s.centre.y() > height - 10 ||
        s.peak < 2000)
      continue;
    const QPoint clicks[] = {QPoint(int(s.centre.x()) + 3, int(s.centre.y()) - 2),
                             QPoint(anywhere_x(random), anywhere_y(random))};
    for (QPoint click : clicks) {
      QElapsedTimer clock;
      clock.start();
      const QPoint p = tovra::snap_to_star(picture, click, radius);
      times.push_back(clock.nsecsElapsed() / 1e6);
      if (click == clicks[0]) ++stars, snapped += near(p, s.centre);
    }
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2], worst = times.back();
  std::printf(
      "snap, radius %.0f px: median %.3f ms, 99th percentile %.3f ms, greatest %.3f ms over %zu clicks "
      "(target < 1 ms); %d of %d stars found\n",
      radius, median, times[times.size() * 99 / 100], worst, times.size(), snapped, stars);
  met = met && median < 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::vector<SkyStar> sky = sky_catalogue();
  bool met = true;

  const tovra::Picture reference = frame(sky, {0, 0}, 1);
  measure_snap(reference, sky, 6, met);
  measure_snap(reference, sky, 60, met);

  QElapsedTimer clock;
  clock.start();
  const tovra::StarMatcher matcher(reference);
  std::printf("stars of the reference found in %.1f ms\n", clock.nsecsElapsed() / 1e6);
  const QPointF star = sky.back().centre;
  const QPoint clicked(int(star.x()), int(star.y()));

  std::mt19937 random(3);
  std::uniform_real_distribution<double> drift_x(-width / 4.0, width / 4.0),
      drift_y(-height / 4.0, height / 4.0);
  constexpr int frames = 10;
  double parallel_ms = 0;
  std::vector<double> single_ms, cpu_ms;
  int located = 0;
  for (int pair = 0; pair < frames / 2; ++pair) {
    const QPointF drifts[2] = {{drift_x(random), drift_y(random)}, {drift_x(random), drift_y(random)}};
    const tovra::Picture pictures[2] = {frame(sky, drifts[0], 10 + 2 * pair),
                                        frame(sky, drifts[1], 11 + 2 * pair)};
    std::optional<QPoint> found[2];
    clock.restart();
    std::thread second([&] { found[1] = matcher.locate(pictures[1], clicked); });
    found[0] = matcher.locate(pictures[0], clicked);
    second.join();
    parallel_ms += clock.nsecsElapsed() / 1e6;
    for (int i = 0; i < 2; ++i) {
      located += near(found[i], star + drifts[i]);
      const double cpu_before = thread_cpu_ms();
      single_ms.push_back(median_ms(1, [&] { matcher.locate(pictures[i], clicked); }));
      cpu_ms.push_back(thread_cpu_ms() - cpu_before);
    }
  }
  std::sort(single_ms.begin(), single_ms.end());
  std::sort(cpu_ms.begin(), cpu_ms.end());
  std::printf("locate on one thread: median %.1f ms per frame (target < 100), %.1f ms of processor time\n",
              single_ms[single_ms.size() / 2], cpu_ms[cpu_ms.size() / 2]);
  std::printf(
      "ten frames, two at a time on two threads: %.0f ms (target < 1000); %d of %d located within a pixel\n",
      parallel_ms, located, frames);
  met = met && parallel_ms < 1000 && located == frames;
  std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
  return met ? 0 : 1;
}
