#!/usr/bin/env bash
# Three frames of one star field at different offsets: a capture run is started from the Align
# menu, the reference star is clicked on the first frame only, Ctrl+F finds it in the other two,
# then Align images and Export.  The exported cuts must show the same sky, pixel for pixel.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"
mkdir "$work/set" "$work/out" "$work/bin"

# A fresh copy of the program, so that no settings file left beside the built one (an extended
# cursor, a window size) changes the run.
cp "$program" "$work/bin/tovra"
# Sub-pixel registration off: the frames are whole-pixel crops of one sky, so the found points are
# rounded to whole pixels and the cuts must agree pixel for pixel.
printf '[controls]\r\nsubpixel_registration=0\r\n' >"$work/bin/tovra.ini"

# The sky: faint and bright stars on a dark, slightly noisy background, and one small red star
# (the reference) in the middle, drawn crisp so that a screenshot can find it.
RANDOM=17
draw=""
for _ in $(seq 1 300); do
  x=$((RANDOM % 600)) y=$((RANDOM % 500)) r=$((RANDOM % 2)) g=$((90 + RANDOM % 166))
  draw+="fill rgb($g,$g,$g) circle $x,$y $((x + r)),$y "
done
convert -size 600x500 xc:'rgb(20,20,20)' -draw "$draw" -blur 0x0.9 -attenuate 0.2 +noise Gaussian \
  +antialias -fill red -draw "circle 300,250 302,250" -depth 8 "$work/sky.png"
# Three 400 x 300 frames of it; the reference star stands at (200, 150), (170, 165), (240, 110).
offsets=("100+100" "130+85" "60+140")
names=(a b c)
for i in 0 1 2; do
  convert "$work/sky.png" -crop "400x300+${offsets[$i]}" +repage "BMP3:$work/set/${names[$i]}.bmp"
done
# An alignment file that names the frames without points (its folder stands for the images').
printf '[main]\r\ncount=3\r\nleft=0\r\nright=0\r\ntop=0\r\nbase=0\r\npath=C:\\sky\\\r\n' >"$work/set/s.tvr"
for i in 0 1 2; do
  printf '[pic_%d]\r\nname=%s.bmp\r\naligned=0\r\nx=0\r\ny=0\r\nleft=0\r\ntop=0\r\n' $((i + 1)) "${names[$i]}" \
    >>"$work/set/s.tvr"
done

start_x_server
start_program "$work/bin/tovra" "$work/set/s.tvr"
main=$(wait_for_window "Tovra Comparator. Version")
sleep 0.5

# Chooses the item with mnemonic $1 of the Align menu, which has no mnemonic of its own: the Edit
# menu is opened and the one two along (past View) is taken.
align_menu() {
  xdotool windowfocus --sync "$main"
  xdotool key --window "$main" alt+e
  sleep 0.3
  xdotool key Right Right
  sleep 0.3
  xdotool key "$1"
  sleep 0.5
}

# The middle of the red star in a screenshot of the main window, as "x y".  The menu bar and the
# tool bar above the picture (whose cursor button shows red) are left out.
red_star() {
  import -window "$main" "$work/shot.png"
  convert "$work/shot.png" -fill black +opaque '#FF0000' -region 10000x48+0+0 -colorize 100 +region \
    -format '%@' info: |
    awk -F'[x+]' '$1 > 0 && $1 < 10 {print $3 + int($1 / 2), $4 + int($2 / 2)}'
}

align_menu s # Select alignment points: the run starts on the first frame
at=$(red_star)
[ -n "$at" ] || { cp "$work/shot.png" /tmp/tovra-find-points-failure.png; echo "FAIL: no red star shown"; exit 1; }
echo "reference star on screen at $at"
# shellcheck disable=SC2086
xdotool mousemove --window "$main" $at click 1
sleep 0.3
xdotool key --window "$main" ctrl+f
message=$(wait_for_window "^Find the other points$")
sleep 0.3
import -window "$message" "$work/message.png"
xdotool windowfocus --sync "$message" || true
xdotool key Return
sleep 0.5

align_menu a # Align images
answer_file_dialog "$main" e "^Export images$" "$work/out/field"
for _ in $(seq 1 300); do [ -f "$work/out/field-3.bmp" ] && break; sleep 0.1; done
sleep 0.3

files=$(cd "$work/out" && ls | tr '\n' ' ')
echo "files: $files"
[ "$files" = "field-1.bmp field-2.bmp field-3.bmp " ] || { echo "FAIL: expected three exported cuts"; exit 1; }
size=$(identify -format '%wx%h' "$work/out/field-1.bmp")
echo "cut size: $size"
[ "$size" != 400x300 ] || { echo "FAIL: the images were not cut"; exit 1; }
for f in field-2.bmp field-3.bmp; do
  differing=$(compare -metric AE "$work/out/field-1.bmp" "$work/out/$f" null: 2>&1 || true)
  echo "$f: $(identify -format '%wx%h' "$work/out/$f"), pixels differing from field-1.bmp: $differing"
  if [ "$differing" != 0 ]; then
    cp "$work/out/"*.bmp /tmp/ 2>/dev/null || true
    echo "FAIL: $f does not show the same sky as field-1.bmp (cuts copied to /tmp)"
    exit 1
  fi
done
echo "PASS: one click and Ctrl+F aligned the three frames; the cuts show the same sky"
