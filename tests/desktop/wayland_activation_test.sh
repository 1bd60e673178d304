#!/usr/bin/env bash
# A link handed to the open window under Wayland brings it to the front only
# with the activation token the compositor gave the browser: on mutter (nested
# in Xvfb, whose keyboard gives its seat the input serials a token needs;
# mutter --headless has no input device), a stand-in browser that holds the
# keyboard focus runs `tessaly LINK` without a token, with a made-up one, and
# with its own; only the last takes the focus from it, and the window asks
# for activation with exactly that token (read in libwayland's own trace of
# the window, WAYLAND_DEBUG). weston 10 has no activation protocol.
# Usage: wayland_activation_test.sh TESSALY BROWSER_STAND_IN
set -uo pipefail
tessaly=$1
browser=$2
scale=${TESSALY_TEST_TIME_SCALE:-1}
source "$(dirname "$0")/display_session.sh"
require_qt_wayland
require_tools mutter dbus-daemon Xvfb
make_scratch activation
use_private_runtime
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

start_xvfb
start_session_bus
mutter --nested --wayland --no-x11 --wayland-display=tessaly-mutter >"$work/mutter.log" 2>&1 &
pids+=($!)
wait_for_socket tessaly-mutter || {
  echo "FAIL: mutter did not start: $(tail -n 5 "$work/mutter.log")"
  exit 1
}
unset DISPLAY
export WAYLAND_DISPLAY=tessaly-mutter QT_QPA_PLATFORM=wayland

# The window, first and alone: it has the keyboard once mutter's trace to it
# says so; the browser, mapped after it, then takes the focus as the newest.
WAYLAND_DEBUG=client "$tessaly" >"$work/window.log" 2>&1 &
window=$!
pids+=($window)
wait_for_line "$work/window.log" 'wl_keyboard@[0-9]*\.enter(' || {
  echo "FAIL: the window never got the keyboard: $(grep -a -v '^\[' "$work/window.log" | tail -n 5)"
  exit 1
}

link="thunder://$(printf 'AAhttp://127.0.0.1:9/file.zipZZ' | base64 -w 0)"
# Each wait of the browser's is longer than a hand-over's own patience for
# the window's answer (10 s), so a window that does not answer shows as the
# hand-over's own status, not as one cut short.
"$browser" $((20000 * scale)) "$tessaly" "$link" >"$work/browser.log" 2>&1
status=$?
sed 's/^/browser: /' "$work/browser.log"
[[ $status -eq 0 ]] || fail "the stand-in browser could not run every hand-over (status $status)"
for expected in 'without a token: status 0, kept the focus' \
  'with a made-up token: status 0, kept the focus' \
  "with the compositor's token: status 0, lost the focus"; do
  grep -qxF -- "$expected" "$work/browser.log" || fail "expected \"$expected\""
done
token=$(sed -n 's/^token: //p' "$work/browser.log")
if [[ -n $token ]]; then
  grep -aqF ".activate(\"$token\"" "$work/window.log" ||
    fail "the window never asked to be activated with the browser's token $token"
fi
grep -aqF '.activate("made-up-token"' "$work/window.log" ||
  fail "the made-up token never reached the window's activation request"

if ((failures)); then
  kill -0 "$window" 2>/dev/null && echo "the window still runs" || echo "the window had ended"
  echo "the window's own lines: $(grep -a -v '^\[' "$work/window.log" | tail -n 8)"
  echo "$failures check(s) failed"
  exit 1
fi
echo "on mutter, only the hand-over with the compositor's token activated the window"
