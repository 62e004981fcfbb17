#!/usr/bin/env bash
# Starts the program with an alignment file as its argument, exports the cut images through the
# real save dialog by typing a name without extension, and checks the files written: their
# number, their size (the common cut) and the reference star on the same pixel in each.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"
mkdir "$work/set" "$work/out"

# Two 400 x 300 fields whose one red star drifts from (250, 200) to (254, 197); the file's
# extents cut both to 396 x 297 with the star at (250, 197).
convert -size 400x300 xc:'rgb(20,20,20)' -fill red -draw 'point 250,200' "BMP3:$work/set/a.bmp"
convert -size 400x300 xc:'rgb(20,20,20)' -fill red -draw 'point 254,197' "BMP3:$work/set/b.bmp"
printf '[main]\r\ncount=2\r\nleft=250\r\nright=146\r\ntop=197\r\nbase=100\r\npath=C:\\sky\\\r\n' >"$work/set/s.tvr"
printf '[pic_1]\r\nname=a.bmp\r\naligned=1\r\nx=250\r\ny=200\r\nleft=0\r\ntop=0\r\n' >>"$work/set/s.tvr"
printf '[pic_2]\r\nname=b.bmp\r\naligned=1\r\nx=254\r\ny=197\r\nleft=0\r\ntop=0\r\n' >>"$work/set/s.tvr"

start_x_server
start_program "$program" "$work/set/s.tvr"

main=$(wait_for_window "Tovra Comparator. Version")
sleep 0.5
# "Export cropped images" from the File menu, a name without extension typed into the real dialog.
answer_file_dialog "$main" e "^Export images$" "$work/out/field"

for _ in $(seq 1 300); do [ -f "$work/out/field-2.bmp" ] && break; sleep 0.1; done
sleep 0.3
files=$(cd "$work/out" && ls | tr '\n' ' ')
echo "files: $files"
[ "$files" = "field-1.bmp field-2.bmp " ] || { echo "FAIL: expected field-1.bmp and field-2.bmp"; exit 1; }
for f in field-1.bmp field-2.bmp; do
  size=$(identify -format '%wx%h' "$work/out/$f")
  star=$(convert "$work/out/$f" -crop 1x1+250+197 -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1)
  echo "$f: $size, pixel (250, 197) $star"
  [ "$size" = 396x297 ] || { echo "FAIL: $f is not the 396 x 297 cut"; exit 1; }
  [ "$star" = "#FF0000" ] || { echo "FAIL: the star of $f is not at (250, 197)"; exit 1; }
done
echo "PASS: both cuts exported with the star on the same pixel"
