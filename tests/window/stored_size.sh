#!/usr/bin/env bash
# A window size stored in tovra.ini that is larger than the screen (1280 x 1024 here): the window
# opens cut to the screen and lies wholly on it, and a damaged size of 100000 x 100000 asks for no
# window buffer of gigabytes.  A copy of the program in a folder of its own reads tovra.ini beside it.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"

mkdir "$work/portable"
cp "$program" "$(dirname "$program")/tovra-fits-decoder" "$work/portable/"
start_x_server
for stored in "2500 1500 100 100" "100000 100000 0 0" "100000 100000 -50000 90000"; do
  read -r width height left top <<<"$stored"
  printf '[main]\nmonitor=0\nwidth=%s\nheight=%s\nleft=%s\ntop=%s\n' "$width" "$height" "$left" "$top" \
    >"$work/portable/tovra.ini"
  start_program "$work/portable/tovra"
  main=$(wait_for_window "^Tovra Comparator")
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$main")"
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$app/status")
  echo "stored ${width}x${height} at ($left,$top): window ${WIDTH}x${HEIGHT} at ($X,$Y), ${rss} kB resident"
  if ((X < 0 || Y < 0 || X + WIDTH > 1280 || Y + HEIGHT > 1024)); then
    echo "FAIL: the window is not wholly on the screen"
    exit 1
  fi
  ((rss < 400000)) || { echo "FAIL: ${rss} kB resident"; exit 1; }
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=
done
echo "PASS: stored sizes are cut to the screen and the window stays on it"
