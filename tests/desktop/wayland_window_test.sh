#!/usr/bin/env bash
# The window as a native Wayland client, on weston (headless) and on mutter
# (headless, on a private session bus): it opens, and a maximize request, as
# the title bar's button sends it, neither ends it nor moves its controls
# (weston ends a client whose surface does not take the maximized size).
# Usage: wayland_window_test.sh TESSALY_WINDOW_PROGRAM MAXIMIZE_PROBE
set -uo pipefail
program=$1
probe=$2
scale=${TESSALY_TEST_TIME_SCALE:-1}
source "$(dirname "$0")/display_session.sh"
require_qt_wayland
make_scratch wayland
unset DISPLAY
use_private_runtime
export QT_QPA_PLATFORM=wayland
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Opens the window and asks it to be maximized on the compositor at NAME.
check_on() { # COMPOSITOR SOCKET
  local status=0
  WAYLAND_DISPLAY=$2 TESSALY_QUIT_WHEN_SHOWN=1 timeout $((30 * scale)) "$program" \
    >"$work/$1-open.log" 2>&1 || status=$?
  [[ $status -eq 0 ]] || fail "$1: the window did not open (status $status): $(cat "$work/$1-open.log")"
  status=0
  # The probe draws widgets into shared memory, so it needs no GL driver. Mesa's
  # software one, which Qt's EGL integration would load, is unloaded at exit
  # with blocks still held through it: LeakSanitizer then reports them from a
  # module it can no longer name, which no suppression can match.
  WAYLAND_DISPLAY=$2 LIBGL_DRIVERS_PATH=$work/no-gl-drivers timeout $((60 * scale)) "$probe" \
    >"$work/$1-probe.log" 2>&1 || status=$?
  sed "s/^/$1: /" "$work/$1-probe.log"
  case $status in
    0) ;;
    3) fail "$1: the compositor never maximized the window" ;;
    *) fail "$1: the maximize request ended or broke the window (status $status)" ;;
  esac
}

if command -v weston >/dev/null; then
  weston --backend=headless-backend.so --socket=tessaly-weston --idle-time=0 \
    >"$work/weston.log" 2>&1 &
  pids+=($!)
  if wait_for_socket tessaly-weston; then
    check_on weston tessaly-weston
  else
    fail "weston did not start: $(tail -n 5 "$work/weston.log")"
  fi
else
  echo "weston is missing (scripts/setup.sh installs it): not checked"
  skipped_weston=1
fi

if command -v mutter >/dev/null && command -v dbus-daemon >/dev/null; then
  start_session_bus
  mutter --headless --wayland --no-x11 \
    --wayland-display=tessaly-mutter --virtual-monitor 1024x768 >"$work/mutter.log" 2>&1 &
  pids+=($!)
  if wait_for_socket tessaly-mutter; then
    check_on mutter tessaly-mutter
  else
    fail "mutter did not start: $(tail -n 5 "$work/mutter.log")"
  fi
else
  echo "mutter or dbus-daemon is missing (scripts/setup.sh installs them): not checked"
  [[ -n ${skipped_weston:-} ]] && exit 77
fi

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the window opened and survived a maximize request on every compositor here"
