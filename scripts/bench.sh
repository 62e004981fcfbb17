#!/usr/bin/env bash
# Builds in release mode and runs every benchmark; each prints its measures and its target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
# The peers the benchmarks measure against: SAOImage DS9, driven through XPA (bench_big_sets), and
# Siril's command line (bench_registration).
if ! command -v ds9 >/dev/null || ! command -v xpaset >/dev/null || ! command -v siril-cli >/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends saods9 xpa-tools siril
fi
export TOVRA_BUILD_DIR=${TOVRA_BUILD_DIR:-$root/build-bench} TOVRA_BUILD_TYPE=Release
bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
status=0
for b in "$TOVRA_BUILD_DIR"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
exit $status
