# Shared by the real-window tests (source it): a private X server, the program in it, and waiting
# for its windows.  Sets `work` (a scratch folder removed at exit) and DISPLAY.

work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
app=
xvfb=
# Runs however the test ends; a program already gone must not keep the X server alive.
cleanup() {
  set +e
  [ -n "$app" ] && kill "$app" 2>/dev/null
  # Wait for the server to be gone, so that the next test cannot meet its sockets half closed.
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb on a display it picks itself (so parallel runs never collide) and waits for it.
start_x_server() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$work/display")
  for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

# Starts the program with the given arguments; its output goes to $work/program.log.  Now and
# then Xvfb refuses a connection made while other clients connect (xdotool polling); a program
# that died of that is started again, and nothing polls the server while it connects.
start_program() {
  for _ in 1 2 3; do
    "$@" >"$work/program.log" 2>&1 &
    app=$!
    sleep 1
    kill -0 "$app" 2>/dev/null && return
    grep -q "could not connect to display" "$work/program.log" || return
  done
}

# Waits up to 30 s for a visible window whose name matches the pattern; prints its id.
wait_for_window() {
  for _ in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  echo "FAIL: window '$1' did not appear" >&2
  cat "$work/program.log" >&2
  exit 1
}

# Opens the File menu of window $1 by its mnemonic, chooses the item with mnemonic $2, waits for the
# dialog whose name matches $3, types $4 into it and confirms with Return.
answer_file_dialog() {
  xdotool windowfocus --sync "$1"
  xdotool key --window "$1" alt+f
  sleep 0.3
  xdotool key "$2"
  local dialog
  dialog=$(wait_for_window "$3")
  sleep 0.5
  xdotool windowfocus --sync "$dialog" || true
  xdotool type --delay 5 "$4"
  xdotool key Return
}
