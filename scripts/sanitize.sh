#!/usr/bin/env bash
# Builds the program, its tests and the fuzz targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ (or $TOVRA_SANITIZE_BUILD_DIR) and runs every
# test there.  Any sanitizer report fails the test that caused it.  Reports that come from inside
# the libraries the program uses, never from our code, are suppressed in scripts/sanitizers/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRA_SANITIZE_BUILD_DIR:-$root/build-sanitize}
bash "$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTOVRA_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
if [ "${1:-}" = "--build-only" ]; then exit 0; fi
source "$root/scripts/sanitizers/options.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
