#!/usr/bin/env bash
# Fuzzes every fuzz target with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer
# for a bounded time each (FUZZ_SECONDS, 60 by default), starting from the committed seed corpus.
# A crash, a sanitizer report or an input slower than 10 s stops the run with its input saved in
# build-fuzz/ and the script fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRA_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
bash "$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTOVRA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
for target in "$build"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  kind=${target##*/fuzz_}
  work="$build/corpus-$kind"
  mkdir -p "$work"
  echo "Fuzzing the $kind reader for $seconds s"
  log="$build/fuzz-$kind.log"
  if ! (cd "$build" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 "$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 "$work" "$root/fuzz/corpus/$kind" >"$log" 2>&1); then
    tail -n 40 "$log"
    echo "The $kind fuzz target failed; see $log"
    exit 1
  fi
  grep -E "^(stat::number_of_executed_units|Done)" "$log" || tail -n 3 "$log"
done
