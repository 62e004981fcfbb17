#!/usr/bin/env bash
# Builds the drawing tool and redraws the program's own pictures in this folder.
#   bash resources/draw_resources.sh [<preview-folder>]
# A preview folder receives every picture enlarged 8 times, to be looked at.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${TOVRA_DRAW_BUILD_DIR:-${TMPDIR:-/tmp}/tovra_draw_resources}
cmake -S "$here/draw" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 2 >/dev/null
"$build/draw_resources" "$here" "$@"
