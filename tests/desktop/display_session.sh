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
  if [[ -n ${runtime:-} ]]; then rm -rf "$runtime"; fi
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

# Ends the test as skipped when one of the programs it runs is missing.
require_tools() { # TOOL...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || {
      echo "SKIP: $tool is missing (scripts/setup.sh --for-tests installs it)"
      exit 77
    }
  done
}

# Ends the test as skipped when Qt's Wayland platform is not installed.
require_qt_wayland() {
  find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-generic.so' 2>/dev/null | grep -q . && return 0
  echo "SKIP: Qt's Wayland platform (qt6-wayland) is missing (scripts/setup.sh installs it)"
  exit 77
}

# A runtime folder of the test's own, exported as XDG_RUNTIME_DIR and removed
# at exit. Directly under /tmp, not TMPDIR: the window's socket path in it
# must fit in the 108 bytes of a socket address, however deep TMPDIR lies.
make_short_runtime() {
  runtime=$(mktemp -d /tmp/tessaly-run.XXXXXX) || exit 1
  export XDG_RUNTIME_DIR=$runtime
}

# A runtime folder and home of the test's own, for compositors and clients,
# with the leak checker told of libwayland-client's objects left to the end.
use_private_runtime() {
  unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP XDG_ACTIVATION_TOKEN DESKTOP_STARTUP_ID
  make_short_runtime
  mkdir -p "$work/home"
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  export LSAN_OPTIONS="suppressions=$here/wayland.lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

# A private session bus (mutter wants one), ended by its pid at exit.
start_session_bus() {
  local bus
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>"$work/dbus.log")
  local bus_pid
  bus_pid=$(sed -n 2p <<<"$bus")
  [[ -n $bus_pid ]] && pids+=("$bus_pid")
  export DBUS_SESSION_BUS_ADDRESS
  DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
}

# Waits (bounded) until a compositor's socket NAME is in the runtime folder.
wait_for_socket() { # NAME
  for ((tries = 0; tries < 150 * scale; tries++)); do
    [[ -S $XDG_RUNTIME_DIR/$1 ]] && return 0
    sleep 0.1
  done
  return 1
}
