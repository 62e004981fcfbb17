#!/usr/bin/env bash
# Installs, builds and starts Tovra Comparator on its demo set.  Without a display it runs the
# program under Xvfb, saves a screenshot of the main window and exits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build=${TOVRA_BUILD_DIR:-$root/build}
program=("$build/tovra")
demo="$root/examples/demo/demo.tvr"
[ -f "$demo" ] && program+=("$demo")

if [ -n "${DISPLAY:-}" ]; then
  exec "${program[@]}"
fi

shot=${TOVRA_SCREENSHOT:-$root/screenshot.png}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
display=:$(cat "$displayfile")
trap 'kill "$app" "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display "${program[@]}" &
app=$!
sleep 1  # let the program connect before anything else talks to the server
# Wait for the main window, then photograph it.
for _ in $(seq 1 50); do
  DISPLAY=$display xdotool search --name "Tovra Comparator. Version" >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 1.5
window=$(DISPLAY=$display xdotool search --name "Tovra Comparator. Version" | head -n 1)
DISPLAY=$display import -window "${window:-root}" "$shot"
echo "No display: the program ran under Xvfb; screenshot of its main window saved to $shot"
