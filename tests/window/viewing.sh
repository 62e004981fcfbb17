#!/usr/bin/env bash
# Viewing aids in a real window.  Three 1600 x 1200 frames, each in two colours of its own (a left
# part to x 1200, a right part beyond).  Typing in the interval field leaves the Play keys idle; a
# click on the picture gives the keys back and Ctrl+. steps.  At actual size the overview appears
# with its yellow box, and a click in it near its right end moves the view to the right part.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"
mkdir "$work/bin" "$work/set"
cp "$program" "$work/bin/tovra"

# The colour "r g b" of pixel $2,$3 of screenshot $1.
colour_at() {
  convert "$1" -crop "1x1+$2+$3" -format '%[fx:round(255*r)] %[fx:round(255*g)] %[fx:round(255*b)]' info:
}
# The bounding box "left top width height" of the pixels of colour r g b ($2 $3 $4) in $1.
box_of() {
  convert "$1" -fill black +opaque "rgb($2,$3,$4)" -bordercolor black -border 1 -format '%@' info: |
    awk -F'[x+]' '$1 > 0 { print $3 - 1, $4 - 1, $1, $2 }'
}
shot() { import -window "$main" "$work/$1.png"; }

lefts=("0 0 200" "0 200 0" "200 0 0")
rights=("200 100 0" "200 0 200" "0 200 200")
for n in 0 1 2; do
  read -r lr lg lb <<<"${lefts[$n]}"
  read -r rr rg rb <<<"${rights[$n]}"
  convert -size 1600x1200 xc:"rgb($lr,$lg,$lb)" -fill "rgb($rr,$rg,$rb)" -draw "rectangle 1200,0 1599,1199" \
    "BMP3:$work/set/f$n.bmp"
done

start_x_server
start_program "$work/bin/tovra" "$work/set/f0.bmp" "$work/set/f1.bmp" "$work/set/f2.bmp"
main=$(wait_for_window "Tovra Comparator. Version")
sleep 1.5
read -r win_w win_h < <(xdotool getwindowgeometry "$main" | awk '/Geometry/ { split($2, s, "x"); print s[1], s[2] }')
# The middle of the picture area (the list takes the right 174 pixels).
mx=$(((win_w - 174) / 2)) my=$((win_h / 2))
shown() { shot "$1"; colour_at "$work/$1.png" "$mx" "$my"; }

first=$(shown start)
echo "shown at first: $first"
[ "$first" = "${lefts[2]}" ] || { echo "FAIL: the last frame's left part is not shown"; exit 1; }

# The interval field: in the bottom panel above the status line, right of the label and the unit box.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 150 $((win_h - 44)) click 1
sleep 0.3
xdotool type --delay 20 "3"
xdotool key ctrl+period
sleep 0.5
[ "$(shown typed)" = "${lefts[2]}" ] || { echo "FAIL: Ctrl+. stepped while typing in the interval field"; exit 1; }

xdotool mousemove --window "$main" "$mx" "$my" click 1
sleep 0.3
xdotool key ctrl+period
sleep 0.7
after=$(shown clicked)
echo "after a click on the picture and Ctrl+.: $after"
[ "$after" = "${lefts[0]}" ] || { echo "FAIL: the keys did not come back with a click on the picture"; exit 1; }
echo "PASS: a click on the picture gives the keys back"

xdotool key ctrl+1
sleep 0.7
shot actual
read -r yl yt yw yh < <(box_of "$work/actual.png" 255 220 0) || true
[ -n "${yw:-}" ] || { echo "FAIL: no overview at actual size"; exit 1; }
echo "overview's view box: ${yw}x$yh at $yl,$yt"
[ "$yl" -lt 200 ] && [ "$yt" -lt 250 ] || { echo "FAIL: the overview is not in the upper left corner"; exit 1; }
[ "$(colour_at "$work/actual.png" "$mx" "$my")" = "${lefts[0]}" ] || { echo "FAIL: actual size moved the view"; exit 1; }
# Near the overview's right end: the view moves over the right part of the frame.
xdotool mousemove --window "$main" $((yl + yw + yw * 6 / 10)) $((yt + yh / 2)) click 1
xdotool mousemove --window "$main" "$mx" "$my"
sleep 0.7
moved=$(shown moved)
echo "after a click in the overview: $moved"
[ "$moved" = "${rights[0]}" ] || {
  cp "$work/moved.png" /tmp/tovra-window-viewing-failure.png
  echo "FAIL: the click in the overview did not move the view (screenshot: /tmp/tovra-window-viewing-failure.png)"
  exit 1
}
read -r l2 _ _ _ < <(box_of "$work/moved.png" 255 220 0)
[ "$l2" -gt "$yl" ] || { echo "FAIL: the view box did not follow"; exit 1; }
echo "PASS: the overview shows the view and a click in it moves the view"
