#!/usr/bin/env bash
# Starts the program in a real X window, opens two images through the real file dialog by typing
# their paths, and checks from a screenshot that the second image is on the canvas.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"

convert -size 300x200 xc:'rgb(200,0,0)' "BMP3:$work/first.bmp"
convert -size 300x200 xc:'rgb(0,200,0)' "BMP3:$work/second.bmp"

start_x_server
start_program "$program"

main=$(wait_for_window "Tovra Comparator. Version")
sleep 0.5
# "Open images" from the File menu, both files typed into the real dialog.
answer_file_dialog "$main" o "^(Open|Select|Choose)|Tovra Comparator$" "\"$work/first.bmp\" \"$work/second.bmp\""

count() {  # pixels of exactly colour $2 in picture $1
  convert "$1" -format %c histogram:info:- | awk -v c="$2" '$0 ~ c {n += $1} END {print n + 0}'
}
# Poll the window until the second image shows (or give up after about 20 s).
for _ in $(seq 1 40); do
  sleep 0.5
  import -window "$main" "$work/shot.png"
  green=$(count "$work/shot.png" "#00C800")
  red=$(count "$work/shot.png" "#C80000")
  [ "$green" -ge 59000 ] && [ "$red" -eq 0 ] && break
done
echo "green pixels: $green, red pixels: $red"
if [ "$green" -lt 59000 ] || [ "$red" -gt 0 ]; then
  cp "$work/shot.png" /tmp/tovra-window-smoke-failure.png
  echo "FAIL: the second image is not on the canvas (screenshot: /tmp/tovra-window-smoke-failure.png)"
  exit 1
fi
echo "PASS: the second image is shown"
