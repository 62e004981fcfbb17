#!/usr/bin/env bash
# The web documents of the Help menu go to the desktop's own opener: a portable copy of the program
# in a folder whose name has a space, with a stand-in for xdg-open first on the search path that
# records what it is given.  Without any opener the program says so in its "Error" box.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"

copy="$work/Tovra Comparator"
mkdir -p "$copy" "$work/bin" "$work/empty"
cp "$program" "$copy/tovra"
cp -r "$(dirname "$program")/tovra.hlp" "$(dirname "$program")/morvane" "$copy/"
record=$work/record
printf '#!/bin/sh\nprintf "%%s|%%s\\n" "$#" "$1" >> "%s"\n' "$record" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
unset BROWSER DEFAULT_BROWSER XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID

# Help, then the n-th item (1 About, 2 Contents, 3 What is Morvane, 4 Morvane Website).
choose_help_item() {
  xdotool windowfocus --sync "$main"
  xdotool key --window "$main" alt+h
  sleep 0.3
  for _ in $(seq 2 "$1"); do xdotool key Down; done
  xdotool key Return
}

start_x_server
start_program env PATH="$work/bin:$PATH" "$copy/tovra"
main=$(wait_for_window "Tovra Comparator. Version")
sleep 0.5
choose_help_item 3
for _ in $(seq 1 50); do [ -s "$record" ] && break; sleep 0.1; done
choose_help_item 4
for _ in $(seq 1 50); do [ "$(wc -l <"$record" 2>/dev/null || echo 0)" -ge 2 ] && break; sleep 0.1; done
expected="1|file://$(printf '%s' "$copy" | sed 's/ /%20/g')/morvane/morvane.htm
1|https://www.example.org/morvane/"
echo "opener was given:"
cat "$record"
[ "$(cat "$record")" = "$expected" ] || { echo "FAIL: expected"; echo "$expected"; exit 1; }
kill "$app"
wait "$app" 2>/dev/null || true
app=

# No opener at all on the search path.
start_program env PATH="$work/empty" "$copy/tovra"
main=$(wait_for_window "Tovra Comparator. Version")
sleep 0.5
choose_help_item 4
box=$(wait_for_window "^Error$")
echo "PASS: the opener is handed each document as one address, and its absence is reported"
