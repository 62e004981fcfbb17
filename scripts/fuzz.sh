#!/usr/bin/env bash
# Fuzzes every reader with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer for a
# bounded time each (FUZZ_SECONDS, 60 by default; FUZZ_TARGETS to choose some), starting from the
# committed seed corpus in fuzz/corpus/, which holds every input that once failed.  FUZZ_RUNS
# bounds the inputs tried instead of the time, with a fixed seed: the same build tries the same
# inputs on any machine, which is what the test command uses.  A crash, a sanitizer report, an input slower than 10 s
# or one that takes more than 2 GB stops the run with its input saved in the build folder, and
# the script fails.  It uses the sanitizer build of scripts/sanitize.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRA_SANITIZE_BUILD_DIR:-$root/build-sanitize}
seconds=${FUZZ_SECONDS:-60}
runs=${FUZZ_RUNS:-}
if [ -n "$runs" ]; then
  bound=(-runs="$runs" -seed=1)
  what="$runs inputs"
else
  bound=(-max_total_time="$seconds")
  what="$seconds s"
fi
bash "$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTOVRA_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
source "$root/scripts/sanitizers/options.sh"
export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
targets=${FUZZ_TARGETS:-$(cd "$root/fuzz/corpus" && ls)}
# Only the targets to run are built (the picture readers need the codecs layer alone).
cmake --build "$build" -j "$(nproc)" --target $(for kind in $targets; do printf 'fuzz_%s ' "$kind"; done)
for kind in $targets; do
  target="$build/fuzz/fuzz_$kind"
  work="$build/fuzz-corpus/$kind"
  log="$build/fuzz-$kind.log"
  mkdir -p "$work"
  echo "Fuzzing the $kind reader for $what"
  if ! (cd "$build" && "$target" "${bound[@]}" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 "$work" "$root/fuzz/corpus/$kind" >"$log" 2>&1); then
    tail -n 40 "$log"
    echo "The $kind fuzz target failed; see $log and the crash-* or timeout-* file in $build"
    exit 1
  fi
  grep -E "^stat::number_of_executed_units" "$log" || tail -n 3 "$log"
done
