#!/usr/bin/env bash
# The window as a screen reader meets it: on an Xvfb display with a private
# session bus and the AT-SPI bus, the accessible tree is read with pyatspi;
# the information label gives its text before and after a message, and the
# change is announced. Then the whole task by keyboard alone, against the
# demo service: the address and Enter, a code typed where the focus went and
# Enter, F5; the label and the focus read over AT-SPI at each step.
# Usage: screen_reader_test.sh TESSALY_WINDOW_PROGRAM DEMO_SERVICE
set -uo pipefail
program=$1
demo=$2
here=$(dirname "$0")
scale=${TESSALY_TEST_TIME_SCALE:-1}
python=/usr/bin/python3
source "$(dirname "$0")/display_session.sh"
require_tools Xvfb xdotool dbus-daemon "$python"
"$python" -c 'import pyatspi' 2>/dev/null || {
  echo "SKIP: python3-pyatspi is missing (scripts/setup.sh installs it)"
  exit 77
}
[[ -e /usr/share/dbus-1/services/org.a11y.Bus.service ]] || {
  echo "SKIP: at-spi2-core is missing (scripts/setup.sh installs it)"
  exit 77
}

make_scratch reader
start_xvfb
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME WAYLAND_DISPLAY XDG_CURRENT_DESKTOP AT_SPI_BUS_ADDRESS
mkdir -m 700 "$work/runtime"
mkdir -p "$work/home"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
export XDG_RUNTIME_DIR=$work/runtime
# A session bus of its own; the AT-SPI bus starts on it when first asked,
# and ends with it.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>"$work/dbus.log")
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
bus_pid=$(sed -n 2p <<<"$bus")
[[ -n $bus_pid ]] || {
  echo "FAIL: no session bus could be started: $(cat "$work/dbus.log")"
  exit 1
}
pids+=("$bus_pid")

start_demo "$demo"

TESSALY_SERVICE_HOST=${origin#http://} QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$work/window.log" 2>&1 &
window_pid=$!
pids=("$window_pid" "${pids[@]}")
# The plain address box's middle, in the window's client area.
if ! "$python" "$here/read_window.py" "$window_pid" 325 219 "$scale" "$origin/file/1001"; then
  echo "window's output: $(cat "$work/window.log")"
  exit 1
fi
echo "the screen reader's interface reads the information label and hears its changes; the keyboard alone did the task"
