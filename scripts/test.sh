#!/usr/bin/env bash
# One command from a fresh machine to a passing test run: installs, builds, runs every test; then
# the checks that keep the source in shape: formatting, the whole suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, and each fuzz target for a few seconds on its seed corpus (the
# layer rules are checked whenever a build is configured).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build=${TOVRA_BUILD_DIR:-$root/build}
(cd "$build" && ctest --output-on-failure -j "$(nproc)" "$@")
bash "$root/scripts/check_format.sh"
bash "$root/scripts/sanitize.sh"
FUZZ_SECONDS=${FUZZ_SECONDS:-5} bash "$root/scripts/fuzz.sh"
