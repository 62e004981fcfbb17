#!/usr/bin/env bash
# Fuzzes the metafile parsers with libFuzzer under AddressSanitizer for a bounded time each
# (FUZZ_SECONDS, 60 by default), starting from the committed seed corpus.  A crash, a sanitizer
# report or an input slower than 10 s stops the run with its input saved in build-fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRA_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
bash "$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
for kind in wmf emf; do
  work="$build/corpus-$kind"
  mkdir -p "$work"
  echo "Fuzzing the $kind parser for $seconds s"
  (cd "$build" && ASAN_OPTIONS=detect_leaks=0 "./fuzz_$kind" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 "$work" "$root/fuzz/corpus/$kind" 2>&1 | tail -n 12)
done
