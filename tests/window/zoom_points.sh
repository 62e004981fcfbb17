#!/usr/bin/env bash
# Three 1600 x 1200 camera frames, shown scaled down, whose red reference star lies far from the
# canvas centre and drifts 120-190 pixels between them.  A point run clicks the star where it is
# drawn on the fitted view; Align and Export then give cuts with the star on the same pixel.
# Ctrl+1 shows the star at its real size (a 3 x 3 block), and a step keeps it in place.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"
mkdir "$work/bin" "$work/set" "$work/out"
# A copy of the program with no settings file beside it, so the window opens at its own size.
cp "$program" "$work/bin/tovra"

# Pixels of window screenshot $1 as "x y r g b" lines.
pixels() {
  convert "$1" -depth 8 txt:- | awk -F'[,: ()]+' 'NR > 1 {print $1, $2, $3, $4, $5}'
}
# The bounding box "left top width height" of the pixels of colour r g b ($2 $3 $4) in $1.
box_of() {
  convert "$1" -fill black +opaque "rgb($2,$3,$4)" -bordercolor black -border 1 -format '%@' info: |
    awk -F'[x+]' '$1 > 0 { print $3 - 1, $4 - 1, $1, $2 }'
}
# The box of the pure red pixels of $1 within the picture's place ($bx $by $bw $bh), in window
# coordinates.
red_box_in_view() {
  convert "$1" -crop "${bw}x$bh+$bx+$by" +repage "$work/part.png"
  box_of "$work/part.png" 255 0 0 | awk -v x0="$bx" -v y0="$by" '{ print $1 + x0, $2 + y0, $3, $4 }'
}
# The reddest pixel "x y" of $1 within the picture's place ($bx $by $bw $bh): where the red star is
# drawn.
reddest() {
  convert "$1" -crop "${bw}x$bh+$bx+$by" +repage "$work/part.png"
  pixels "$work/part.png" | awk -v x0="$bx" -v y0="$by" \
    'BEGIN { best = -1 } $3 - $4 > best { best = $3 - $4; x = $1; y = $2 } END { print x + x0, y + y0 }'
}
shot() { import -window "$main" "$work/$1.png"; }
menu_align() {  # opens the Align menu from the keyboard: Edit, then two menus to the right
  xdotool windowfocus --sync "$main"
  xdotool key --window "$main" alt+e
  sleep 0.3
  xdotool key Right Right
  sleep 0.3
}

start_x_server

# Where a fitted 1600 x 1200 picture is drawn: one shown alone from an alignment file.
convert -size 1600x1200 xc:'rgb(0,0,200)' "BMP3:$work/set/probe.bmp"
printf '[main]\ncount=1\npath=%s/\n[pic_1]\nname=probe.bmp\naligned=0\n' "$work/set" >"$work/set/probe.tvr"
start_program "$work/bin/tovra" "$work/set/probe.tvr"
main=$(wait_for_window "Tovra Comparator. Version")
sleep 1
shot probe
read -r bx by bw bh < <(box_of "$work/probe.png" 0 0 200)
echo "a fitted 1600 x 1200 picture is drawn at $bx,$by, ${bw}x$bh"
kill "$app"
wait "$app" 2>/dev/null || true
app=

# The stars: each frame's star at the picture pixel drawn at the chosen screen pixel, so that a
# click on the screen pixel that shows it brightest stores exactly its pixel.
stars=()
for d in "0 0" "40 48" "62 30"; do
  read -r dx dy <<<"$d"
  X=$((bw * 3 / 4 + dx)) Y=$((bh / 5 + dy))
  stars+=("$(awk -v X="$X" -v Y="$Y" -v w="$bw" -v h="$bh" \
    'BEGIN { printf "%d %d", int((X + 0.5) * 1600 / w), int((Y + 0.5) * 1200 / h) }')")
done
n=0
for s in "${stars[@]}"; do
  read -r sx sy <<<"$s"
  n=$((n + 1))
  convert -size 1600x1200 xc:'rgb(20,20,20)' -fill 'rgb(170,170,170)' \
    -draw "rectangle $((sx - 400)),$((sy + 300)) $((sx - 398)),$((sy + 302))" \
    -draw "rectangle $((sx - 700)),$((sy + 500)) $((sx - 698)),$((sy + 502))" \
    -fill red -draw "rectangle $((sx - 1)),$((sy - 1)) $((sx + 1)),$((sy + 1))" "BMP3:$work/set/f$n.bmp"
  echo "frame $n: star at $sx,$sy"
done

start_program "$work/bin/tovra"
main=$(wait_for_window "Tovra Comparator. Version")
sleep 0.5
answer_file_dialog "$main" o "^(Open|Select|Choose)|Tovra Comparator$" \
  "\"$work/set/f1.bmp\" \"$work/set/f2.bmp\" \"$work/set/f3.bmp\""
sleep 1.5

# Align, Select alignment points; then a click on the star as drawn on each frame, each taken
# once the frame is shown (its star elsewhere than the one before).
shot loaded
previous=$(reddest "$work/loaded.png")
menu_align
xdotool key Return
for n in 1 2 3; do
  for _ in $(seq 1 40); do
    sleep 0.25
    shot "run$n"
    at=$(reddest "$work/run$n.png")
    [ "$at" != "$previous" ] && break
  done
  previous=$at
  read -r x y <<<"$at"
  echo "frame $n: star drawn at $x,$y, clicked"
  xdotool mousemove --window "$main" "$x" "$y" click 1
done
sleep 0.5

# Align, Align images (the fourth item), then File, Export cropped images.
menu_align
xdotool key Down Down Down Return
sleep 1
answer_file_dialog "$main" e "^Export images$" "$work/out/field"
for _ in $(seq 1 300); do [ -f "$work/out/field-3.bmp" ] && break; sleep 0.1; done
sleep 0.3
cut_star=""
for f in field-1.bmp field-2.bmp field-3.bmp; do
  read -r l t w h < <(box_of "$work/out/$f" 255 0 0)
  size=$(identify -format '%wx%h' "$work/out/$f")
  echo "$f: $size, star ${w}x$h at $((l + 1)),$((t + 1))"
  [ "$w" = 3 ] && [ "$h" = 3 ] || { echo "FAIL: the star of $f is not whole"; exit 1; }
  [ -z "$cut_star" ] && cut_star="$l $t"
  [ "$cut_star" = "$l $t" ] || { echo "FAIL: the star is not on the same pixel in every cut"; exit 1; }
done
echo "PASS: the star is on the same pixel of every exported cut"

# Ctrl+1 about the centre of the view, then a middle-button drag that brings the star back there.
# The fitted cut spans the canvas's width, centred like the picture measured first.
cut_w=$(identify -format '%w' "$work/out/field-1.bmp")
cx=$((bx + bw / 2)) cy=$((by + bh / 2))
shot fitted
read -r x y <<<"$(reddest "$work/fitted.png")"
read -r dx dy <<<"$(awk -v x="$x" -v y="$y" -v cx="$cx" -v cy="$cy" -v s="$bw" -v w="$cut_w" \
  'BEGIN { printf "%d %d\n", (x + 0.5 - cx) * w / s, (y + 0.5 - cy) * w / s }')"
xdotool windowfocus --sync "$main"
xdotool key --window "$main" ctrl+1
sleep 0.5
# In two drags of half the way each, so that the mouse stays over the window.
for half in "$((dx / 2)) $((dy / 2))" "$((dx - dx / 2)) $((dy - dy / 2))"; do
  read -r hx hy <<<"$half"
  xdotool mousemove --window "$main" "$cx" "$cy" mousedown 2
  xdotool mousemove --window "$main" $((cx - hx / 2)) $((cy - hy / 2))
  xdotool mousemove --window "$main" $((cx - hx)) $((cy - hy)) mouseup 2
  sleep 0.2
done
xdotool mousemove --window "$main" 5 5
sleep 0.5
shot actual
read -r l t w h < <(red_box_in_view "$work/actual.png")
echo "actual size: the star drawn ${w}x$h at $l,$t (centre of the view $cx,$cy)"
[ "$w" = 3 ] && [ "$h" = 3 ] || { echo "FAIL: the star is not shown at its real size"; exit 1; }
[ $((l + 1 - cx)) -le 4 ] && [ $((cx - l - 1)) -le 4 ] && [ $((t + 1 - cy)) -le 4 ] && [ $((cy - t - 1)) -le 4 ] ||
  { echo "FAIL: the drag did not bring the star to the middle"; exit 1; }

# A step (the ">" button, 296 pixels from the left of the bottom panel, 40 pixels high): the
# next cut shows its star on the same screen pixels.
read -r win_w win_h < <(xdotool getwindowgeometry "$main" | awk '/Geometry/ { split($2, s, "x"); print s[1], s[2] }')
xdotool mousemove --window "$main" 316 $((win_h - 21)) click 1
xdotool mousemove --window "$main" 5 5
sleep 0.5
shot stepped
read -r l2 t2 w2 h2 < <(red_box_in_view "$work/stepped.png")
echo "after a step: the star drawn ${w2}x$h2 at $l2,$t2"
[ "$l2 $t2 $w2 $h2" = "$l $t 3 3" ] || {
  cp "$work/stepped.png" /tmp/tovra-window-zoom-failure.png
  echo "FAIL: the step moved the star (screenshot: /tmp/tovra-window-zoom-failure.png)"
  exit 1
}
echo "PASS: at actual size the star is shown 3 x 3 and stays in place across a step"
