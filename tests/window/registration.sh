#!/usr/bin/env bash
# Four frames of one star field: as taken, moved by parts of a pixel, turned by 2 degrees, and
# turned half round as after a meridian flip.  A capture run is started from the Align menu, the
# reference star is clicked on the first frame only, Ctrl+F registers the others, then Align images
# and Export.  Every star of every exported cut must stand within 0.2 px of its place in the first.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"
mkdir "$work/set" "$work/out" "$work/bin"
cp "$program" "$work/bin/tovra"

# The sky: soft grey stars on a dark sky, and one small red star (the reference) in the middle.
RANDOM=23
draw=""
for _ in $(seq 1 260); do
  x=$((40 + RANDOM % 820)) y=$((40 + RANDOM % 620)) g=$((60 + RANDOM % 120))
  draw+="fill rgb($g,$g,$g) circle $x,$y $((x + 1)),$y "
done
convert -size 900x700 xc:'rgb(10,10,10)' -draw "$draw" -blur 0x1.3 \
  +antialias -fill red -draw "circle 450,350 452,350" -depth 8 "$work/sky.png"
crop="-crop 600x450+150+125 +repage"
# shellcheck disable=SC2086
{
  convert "$work/sky.png" $crop "$work/set/a.png"
  convert "$work/sky.png" -virtual-pixel black -distort SRT "450,350 1 0 453.4,346.7" $crop "$work/set/b.png"
  convert "$work/sky.png" -virtual-pixel black -distort SRT "450,350 1 2 455,352" $crop "$work/set/c.png"
  convert "$work/sky.png" -rotate 180 -crop 600x450+140+120 +repage "$work/set/d.png"
}
printf '[main]\r\ncount=4\r\nleft=0\r\nright=0\r\ntop=0\r\nbase=0\r\npath=C:\\sky\\\r\n' >"$work/set/s.tvr"
n=1
for name in a b c d; do
  printf '[pic_%d]\r\nname=%s.png\r\naligned=0\r\n' $n "$name" >>"$work/set/s.tvr"
  n=$((n + 1))
done

start_x_server
start_program "$work/bin/tovra" "$work/set/s.tvr"
main=$(wait_for_window "Tovra Comparator. Version")
sleep 0.5

# Chooses the item with mnemonic $1 of the Align menu (two along from the Edit menu).
align_menu() {
  xdotool windowfocus --sync "$main"
  xdotool key --window "$main" alt+e
  sleep 0.3
  xdotool key Right Right
  sleep 0.3
  xdotool key "$1"
  sleep 0.5
}

# The middle of the red star in a screenshot of the main window, as "x y".
red_star() {
  import -window "$main" "$work/shot.png"
  convert "$work/shot.png" -fill black +opaque '#FF0000' -region 10000x48+0+0 -colorize 100 +region \
    -format '%@' info: |
    awk -F'[x+]' '$1 > 0 && $1 < 10 {print $3 + int($1 / 2), $4 + int($2 / 2)}'
}

align_menu s
at=$(red_star)
[ -n "$at" ] || { echo "FAIL: no red star shown"; exit 1; }
# shellcheck disable=SC2086
xdotool mousemove --window "$main" $at click 1
sleep 0.3
xdotool key --window "$main" ctrl+f
message=$(wait_for_window "^Find the other points$")
sleep 0.3
xdotool windowfocus --sync "$message" || true
xdotool key Return
sleep 0.5

align_menu a
answer_file_dialog "$main" e "^Export images$" "$work/out/field"
for _ in $(seq 1 300); do [ -f "$work/out/field-4.bmp" ] && break; sleep 0.1; done
sleep 0.3
ls "$work/out"
for i in 1 2 3 4; do
  [ -f "$work/out/field-$i.bmp" ] || { echo "FAIL: field-$i.bmp was not exported"; exit 1; }
  convert "$work/out/field-$i.bmp" -colorspace gray -depth 8 "$work/out/field-$i.pgm"
done

# Star centroids (over the local sky) of the stars of the first cut, found again in each other cut.
python3 - "$work/out" <<'PY'
import sys

def read_pgm(path):
    data = open(path, 'rb').read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height]
    return width, height, pixels

def centroid(image, x0, y0, r=4):
    width, height, p = image
    ring = [p[y * width + x] for y in range(y0 - r - 2, y0 + r + 3) for x in range(x0 - r - 2, x0 + r + 3)
            if max(abs(x - x0), abs(y - y0)) > r]
    sky = sorted(ring)[len(ring) // 2]
    sw = sx = sy = 0.0
    for y in range(y0 - r, y0 + r + 1):
        for x in range(x0 - r, x0 + r + 1):
            w = p[y * width + x] - sky
            if w > 0:
                sw += w; sx += w * (x + 0.5); sy += w * (y + 0.5)
    return (sx / sw, sy / sw, sw) if sw > 0 else None

folder = sys.argv[1]
cuts = [read_pgm(f"{folder}/field-{i}.pgm") for i in range(1, 5)]
width, height, p = cuts[0]
print(f"cuts of {width} x {height}")
if any(c[:2] != (width, height) for c in cuts) or width < 300 or height < 200:
    sys.exit("FAIL: the cuts differ in size or were not cut")
# Lone local maxima well above the sky, away from the edges and from one another.
stars = []
for y in range(12, height - 12):
    row = y * width
    for x in range(12, width - 12):
        v = p[row + x]
        if v < 70 or v >= 250:
            continue
        if all(v >= p[(y + dy) * width + x + dx] for dy in (-1, 0, 1) for dx in (-1, 0, 1)) and \
                all(abs(x - sx) > 9 or abs(y - sy) > 9 for sx, sy in stars):
            stars.append((x, y))
stars = [(x, y) for x, y in stars
         if all((x, y) == s or abs(x - s[0]) > 9 or abs(y - s[1]) > 9 for s in stars)]
print(f"{len(stars)} stars measured")
if len(stars) < 20:
    sys.exit("FAIL: too few stars in the first cut")
worst = 0.0
for i, cut in enumerate(cuts[1:], start=2):
    distances = []
    for x, y in stars:
        a, b = centroid(cuts[0], x, y), centroid(cut, x, y)
        if a and b and b[2] > 0.5 * a[2]:
            distances.append(((a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2) ** 0.5)
    distances.sort()
    median, far = distances[len(distances) // 2], distances[-1]
    print(f"field-{i}.bmp: {len(distances)} stars, median {median:.3f} px, worst {far:.3f} px")
    if len(distances) < 0.8 * len(stars) or median > 0.1 or far > 0.2:
        sys.exit(f"FAIL: the stars of field-{i}.bmp do not stand still")
print("PASS: one click and Ctrl+F registered the drifted, turned and flipped frames; every star stands still")
PY
