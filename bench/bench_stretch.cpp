// A new stretch for a whole set: ten 6000 x 4000 16-bit frames as a FITS file holds them (big-endian,
// bottom row first, BZERO 32768), shown on a 1280 x 800 canvas (at 1200 x 800).
//
// Measures, for the ten frames together:
// - redrawing their display copies through a new stretch from the data already reduced to display
//   size, what dragging a marker or linking the set costs (target: under 100 ms);
// - reducing the data to display size, done once per picture and canvas size, as a ratio of
//   processor times to one plain pass that only sums every sample of the same frames, the least
//   that reading the data costs (target: at most 2; the box filter reads every sample, so its
//   time is that of memory, not of the stretch);
// - the two in one step, for information.
// Wall times are medians; processor times are shown beside them, and the targets are checked on
// them, since on a machine shared with other work the wall time also counts the waits for a
// processor.

#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <vector>

#include "imaging/display_data.h"
#include "imaging/picture.h"
#include "imaging/stretch.h"
#include "timing.h"

using namespace tovra;

namespace {

constexpr int width = 6000, height = 4000, frames = 10;
const QSize shown(1200, 800);
const QRectF whole(0, 0, width, height);

// A camera frame: a sky near 1,000 with noise and scattered stars, stored as FITS stores unsigned
// 16-bit data.
std::unique_ptr<PictureData> frame(quint32 seed) {
  auto data = std::make_unique<PictureData>();
  data->type = SampleType::i16;
  data->bzero = 32768;
  data->width = width;
  data->height = height;
  data->allocate();
  data->big_endian = data->bottom_up = true;
  for (int y = 0; y < height; ++y) {
    unsigned char* row = data->row(y);
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int value = 1000 + int(seed >> 26) + ((seed >> 8) % 4999 == 0 ? 40000 : 0);
      SampleAccess<qint16, true>::store(row, x, qint16(value - 32768));
    }
  }
  return data;
}

// The least work that reads every sample: their sum.
quint64 plain_sum(const PictureData& data) {
  quint64 sum = 0;
  for (int y = 0; y < data.height; ++y) {
    const auto* row = reinterpret_cast<const quint16*>(data.row(y));
    for (int x = 0; x < data.width; ++x) sum += row[x];
  }
  return sum;
}

struct Measure {
  double wall_ms, cpu_ms;
};

template <typename F>
Measure measure(int runs, F&& run) {
  return {median_ms(runs, run), median_cpu_ms(runs, run)};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::unique_ptr<PictureData>> set;
  for (int i = 0; i < frames; ++i) set.push_back(frame(quint32(i * 7919 + 1)));
  const Stretch first = auto_stretch(*set.front());
  int round = 0;
  const auto next_stretch = [&] {
    ++round;
    return Stretch::from_points(first.black_point() + round, first.midtone_point() + 20,
                                first.white_point() - 100);
  };

  volatile quint64 sink = 0;
  const Measure plain = measure(5, [&] {
    for (const auto& data : set) sink = sink + plain_sum(*data);
  });
  std::vector<DisplayData> reduced(frames);
  const Measure reduce = measure(5, [&] {
    for (int i = 0; i < frames; ++i) reduced[size_t(i)] = display_data(*set[size_t(i)], whole, shown);
  });
  const Measure restretch = measure(9, [&] {
    const Stretch stretch = next_stretch();
    for (const DisplayData& d : reduced) render_stretched(d, stretch);
  });
  const Measure one_step = measure(3, [&] {
    const Stretch stretch = next_stretch();
    for (const auto& data : set) render_stretched(*data, stretch, whole, shown);
  });

  // What the window does: a picture shown through the chosen stretch is scaled to the canvas from
  // its data reduced to the canvas's size, which the picture keeps for a while (the first showing
  // makes it; the medians below are of the showings after it).  A moved marker redraws the shown
  // frame alone; stepping through the set then redraws each frame as it is shown.
  std::vector<Picture> pictures;
  for (const auto& data : set)
    pictures.emplace_back(PictureKind::fits, std::shared_ptr<const PictureData>(data.get(), [](auto*) {}));
  qint64 serial = 0;
  const Measure window_one = measure(5, [&] {
    const Stretch stretch = next_stretch();
    pictures.front().shown_through(stored_stretch(*set.front(), stretch), ++serial).scaled(shown);
  });
  const Measure window_set = measure(3, [&] {
    const Stretch stretch = next_stretch();
    ++serial;
    for (size_t i = 0; i < pictures.size(); ++i)
      pictures[i].shown_through(stored_stretch(*set[i], stretch), serial).scaled(shown);
  });
  const double ratio = reduce.cpu_ms / plain.cpu_ms;
  std::printf("ten 6000 x 4000 frames at 1200 x 800 (wall ms / processor ms):\n");
  std::printf("  new stretch on the reduced copies: %.1f / %.1f (target < 100)\n", restretch.wall_ms,
              restretch.cpu_ms);
  std::printf(
      "  reducing to display size: %.1f / %.1f, %.2f times one plain pass over the data (%.1f / %.1f; "
      "target at most 2)\n",
      reduce.wall_ms, reduce.cpu_ms, ratio, plain.wall_ms, plain.cpu_ms);
  std::printf("  both in one step: %.1f / %.1f\n", one_step.wall_ms, one_step.cpu_ms);
  std::printf("  the window, a marker moved (the shown frame's copy): %.1f / %.1f\n", window_one.wall_ms,
              window_one.cpu_ms);
  std::printf(
      "  the window, every frame's copy through a new stretch (stepping once through the set): %.1f / %.1f "
      "(target < 100)\n",
      window_set.wall_ms, window_set.cpu_ms);
  return restretch.cpu_ms < 100 && window_set.cpu_ms < 100 && ratio <= 2 ? 0 : 1;
}
