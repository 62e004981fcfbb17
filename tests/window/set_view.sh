#!/usr/bin/env bash
# Two 16-bit frames of one field, the second dimmer (its sky darker, as through thin cloud) with
# its star moved.  Shown on its own stretch the dim frame's sky is a grey; with View, Same
# stretch for all images (Ctrl+L) it takes the first frame's stretch held relative to each frame's
# sky, so its sky keeps its grey (within 12 levels); off again, the own stretch returns.  View, Difference from reference (Ctrl+D) then shows the moved star as
# a light spot beside a dark one on a mid-grey sky.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"
mkdir "$work/set" "$work/bin"
cp "$program" "$work/bin/tovra"

frame() {  # name sky star_x star_y
  convert -size 300x200 xc:"gray($2%)" -seed 5 -attenuate 0.03 +noise Gaussian \
    -fill 'gray(60%)' -draw "circle $3,$4 $(($3 + 2)),$4" -depth 16 "PNG48:$work/set/$1.png"
}
frame a 3 200 60
frame b 2 215 70

start_x_server
start_program "$work/bin/tovra" "$work/set/a.png" "$work/set/b.png"
main=$(wait_for_window "Tovra Comparator. Version")
sleep 1

# Statistics of the shown frame on the screen, as "mean min max" on 0 to 255: the picture area of a
# screenshot of the main window (below the zoom label, left of the list), trimmed to the picture
# drawn in its middle.
shot() {
  import -window "$main" "$work/shot.png"
  convert "$work/shot.png" -crop 500x400+5+62 +repage -fuzz 3% -trim +repage -colorspace Gray \
    -format '%[fx:int(255*mean)] %[fx:int(255*minima)] %[fx:int(255*maxima)] %wx%h' info:
}
key() {
  xdotool windowfocus --sync "$main"
  xdotool key --window "$main" "$1"
  sleep 1
}

read -r own _ _ _ <<<"$(shot)"
key ctrl+l
read -r same _ _ _ <<<"$(shot)"
key ctrl+l
read -r again _ _ _ <<<"$(shot)"
echo "dim frame's sky: own stretch $own, same stretch $same, own again $again"
[ "$own" -gt 20 ] && [ $((own - same)) -le 12 ] && [ $((same - own)) -le 12 ] && [ "$again" -eq "$own" ] || { echo "FAIL: same stretch"; exit 1; }

key ctrl+d
read -r mean low high size <<<"$(shot)"
echo "difference: mean $mean, darkest $low, lightest $high over $size"
[ "$mean" -gt 110 ] && [ "$mean" -lt 145 ] && [ "$low" -lt 40 ] && [ "$high" -gt 215 ] && [ "$size" = 300x200 ] || { echo "FAIL: difference"; exit 1; }
echo "PASS"
