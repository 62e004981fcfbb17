#pragma once
// Timing for the benchmarks.

#include <QElapsedTimer>
#include <algorithm>
#include <ctime>
#include <vector>

// The median wall time of `runs` calls of `run`, in milliseconds.
template <typename F>
double median_ms(int runs, F&& run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer clock;
    clock.start();
    run();
    times.push_back(clock.nsecsElapsed() / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The median processor time of this thread over `runs` calls of `run`, in milliseconds: on a
// machine shared with other work it shows what the code costs, where the wall time shows also
// how long it waited for a processor.
template <typename F>
double median_cpu_ms(int runs, F&& run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    run();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    times.push_back((end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}
