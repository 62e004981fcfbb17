#!/usr/bin/env bash
# One command from a fresh machine to a passing test run: installs, builds, runs every test; then
# the checks that keep the source in shape: formatting, the whole suite again built with clang
# under AddressSanitizer and UndefinedBehaviorSanitizer, and each reader's fuzz target in that
# build for a few seconds (a fixed number of inputs from a fixed seed) on its seed corpus (the
# layer rules are checked whenever a build is configured).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build=${TOVRA_BUILD_DIR:-$root/build}
(cd "$build" && ctest --output-on-failure -j "$(nproc)" "$@")
bash "$root/scripts/check_format.sh"
bash "$root/scripts/sanitize.sh"
FUZZ_RUNS=${FUZZ_RUNS:-4000} FUZZ_TARGETS=${FUZZ_TARGETS:-"jpg bmp ico png tif fits emf wmf xisf dng tvr time"} \
  bash "$root/scripts/fuzz.sh"
