#!/usr/bin/env bash
# The titles as the window system shows them (_NET_WM_NAME): the main window, the program's own
# error box and the default error box each carry exactly their own title, with nothing appended.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"

# The title of window $1 as the window system holds it.
title_of() {
  xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}
expect_title() {  # window $1 titled exactly $2
  local title
  title=$(title_of "$1")
  echo "title: '$title'"
  [ "$title" = "$2" ] || { echo "FAIL: expected the title '$2'"; exit 1; }
}

start_x_server
# A missing alignment file on the command line: the program's own box, "Error".
start_program "$program" "$work/none.tvr"
box=$(wait_for_window "^Error")
expect_title "$box" "Error"
xdotool windowfocus --sync "$box" && xdotool key Return
main=$(wait_for_window "^Tovra Comparator")
expect_title "$main" "Tovra Comparator. Version 0.1.2"
kill "$app"
wait "$app" 2>/dev/null || true
app=

# A picture that cannot be read: the default error box, captioned with the program's title.
printf 'not a picture' >"$work/broken.bmp"
# The main window opens at once and the box follows when the load fails: the box is the window
# titled with nothing after the program's name.
start_program "$program" "$work/broken.bmp"
box=$(wait_for_window "^Tovra Comparator$")
expect_title "$box" "Tovra Comparator"
echo "PASS: the titles are exactly the windows' own"
