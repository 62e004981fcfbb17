// Speed of resampling 6000 x 4000 16-bit frames (Gaussian stars on a noisy sky) onto the
// reference's pixel grid, ten frames two at a time on two threads, as aligning a set does:
//  (a) a sub-pixel shift, the drift between exposures (two passes of the kernel);
//  (b) a turn by one degree and a shift (the kernel looked up for every pixel);
//  (c) a whole-pixel shift (a copy).
// Target: ten frames in at most 2 s for (b), and (a) clearly faster.  The processor time the ten
// frames took is given too (on a machine where other work holds a core, the wall time of two
// threads is up to twice that time halved), and the time of one frame on one thread.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "imaging/registration/resample.h"
#include "imaging/registration/similarity.h"
#include "star_frames.h"
#include "timing.h"

namespace {

using namespace sky_frames;

double thread_cpu_ms() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Case {
  const char* name;
  tovra::PixelMap map;
  bool has_target;
};

struct Times {
  double parallel_ms = 0, parallel_cpu_ms = 0;
  std::vector<double> single_ms, cpu_ms;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::vector<SkyStar> sky = sky_catalogue();
  const QPointF centre(width / 2.0, height / 2.0);
  const tovra::Similarity turn = tovra::Similarity::about(centre, centre + QPointF(3.4, -2.7), 1, 1);
  const Case cases[] = {
      {"sub-pixel shift", {1, 0, 0, 1, 0.37, -0.62}, true},
      {"1 degree turn and shift", {turn.a, -turn.b, turn.b, turn.a, turn.tx, turn.ty}, true},
      {"whole-pixel shift", {1, 0, 0, 1, 12, -7}, false},
  };
  constexpr int frames = 10;
  const QSize size(width, height);
  Times times[std::size(cases)];
  for (int pair = 0; pair < frames / 2; ++pair) {
    const tovra::Picture pictures[2] = {frame(sky, {0.3 * pair, -0.2 * pair}, 10 + 2 * pair),
                                        frame(sky, {-0.4 * pair, 0.1 * pair}, 11 + 2 * pair)};
    for (size_t c = 0; c < std::size(cases); ++c) {
      const tovra::PixelMap& map = cases[c].map;
      std::unique_ptr<tovra::PictureData> results[2];
      QElapsedTimer clock;
      clock.start();
      double cpu[2];
      const auto resample = [&](int i) {
        const double before = thread_cpu_ms();
        results[i] = tovra::resample_data(*pictures[i].data(), map, size);
        cpu[i] = thread_cpu_ms() - before;
      };
      std::thread second(resample, 1);
      resample(0);
      second.join();
      times[c].parallel_ms += clock.nsecsElapsed() / 1e6;
      times[c].parallel_cpu_ms += cpu[0] + cpu[1];
      results[0].reset();
      results[1].reset();
      const double cpu_before = thread_cpu_ms();
      times[c].single_ms.push_back(
          median_ms(1, [&] { results[0] = tovra::resample_data(*pictures[0].data(), map, size); }));
      times[c].cpu_ms.push_back(thread_cpu_ms() - cpu_before);
    }
  }
  bool met = true;
  for (size_t c = 0; c < std::size(cases); ++c) {
    Times& t = times[c];
    std::sort(t.single_ms.begin(), t.single_ms.end());
    std::sort(t.cpu_ms.begin(), t.cpu_ms.end());
    std::printf("%s: ten 24 MP frames, two at a time on two threads: %.0f ms (%.0f ms of processor time)",
                cases[c].name, t.parallel_ms, t.parallel_cpu_ms);
    if (cases[c].has_target)
      std::printf(" (target <= 2000 ms for ten 24 MP frames: %s)", t.parallel_ms <= 2000 ? "pass" : "FAIL");
    std::printf("; one frame on one thread: median %.0f ms, %.0f ms of processor time\n",
                t.single_ms[t.single_ms.size() / 2], t.cpu_ms[t.cpu_ms.size() / 2]);
    if (cases[c].has_target) met = met && t.parallel_ms <= 2000;
  }
  // The shift alone has two passes of six taps where the turn has 36 taps a pixel.
  const bool shift_faster = times[0].parallel_ms < 0.75 * times[1].parallel_ms;
  std::printf("sub-pixel shift faster than the turn by %.1f times (target: clearly faster): %s\n",
              times[1].parallel_ms / times[0].parallel_ms, shift_faster ? "pass" : "FAIL");
  met = met && shift_faster;
  std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
  return met ? 0 : 1;
}
