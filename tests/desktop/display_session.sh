# Sourced by the display tests: a scratch folder with the processes they
# start, both gone at exit, and a private Xvfb display.

# Makes $work (named after NAME) and stops every pid in $pids at exit.
make_scratch() { # NAME
  work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-$1.XXXXXX")
  pids=()
  trap cleanup EXIT
}
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}

# Starts Xvfb on a display it picks itself (without a reset when its last
# client leaves) and exports DISPLAY, or fails the test.
start_xvfb() {
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for ((tries = 0; tries < 100 * scale; tries++)); do
    [[ -s $work/display ]] && break
    sleep 0.1
  done
  [[ -s $work/display ]] || {
    echo "FAIL: no Xvfb display could be started: $(cat "$work/xvfb.log")"
    exit 1
  }
  export DISPLAY=:$(head -n 1 "$work/display")
}

# Waits (bounded) until a line of FILE matches PATTERN.
wait_for_line() { # FILE PATTERN
  for ((tries = 0; tries < 100 * scale; tries++)); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Starts the demo service program on a free port and sets $origin to its
# address, or fails the test.
start_demo() { # DEMO_SERVICE
  "$1" --port 0 >"$work/demo.log" 2>&1 &
  pids+=($!)
  wait_for_line "$work/demo.log" 'listening on' || {
    echo "FAIL: the demo service did not start: $(cat "$work/demo.log")"
    exit 1
  }
  origin=$(sed -n 's|.*listening on \(http://[^/]*\)/.*|\1|p' "$work/demo.log")
}

# What a double click at X Y of WINDOW copies, read with xclip; another
# program's "empty" goes on the clipboard first, so a stale text is not read.
double_click_copy() { # WINDOW X Y
  printf 'empty' | xclip -selection clipboard -i
  xdotool mousemove --window "$1" "$2" "$3" click --repeat 2 --delay 60 1
  local text=
  for ((tries = 0; tries < 50 * scale; tries++)); do
    text=$(xclip -o -selection clipboard 2>/dev/null)
    [[ -n $text && $text != empty ]] && break
    sleep 0.1
  done
  printf '%s' "$text"
}
