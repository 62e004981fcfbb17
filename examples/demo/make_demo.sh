#!/usr/bin/env bash
# Builds the demo tool and redraws the demo set (demo_N.jpg and demo.tvr) in this folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${TOVRA_DEMO_BUILD_DIR:-${TMPDIR:-/tmp}/tovra_make_demo}
cmake -S "$here/make_demo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 2 >/dev/null
"$build/make_demo" "$here"
