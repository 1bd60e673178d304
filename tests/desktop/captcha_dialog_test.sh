#!/usr/bin/env bash
# tessaly-captcha-dialog on an Xvfb display of its own: a code typed and Enter
# is printed (an Enter before anything is typed answers nothing), Escape ends
# it with 1 and prints nothing, and a file that is no JPEG picture ends it
# with 2 before any window shows. Then as tessaly-cli's solver, two jobs at
# once against the demo service: each captcha comes up in a dialog of its own
# and the code typed there reaches the service (a wrong one, so the service
# refuses it: the status says so).
# Usage: captcha_dialog_test.sh TESSALY_CAPTCHA_DIALOG PICTURE.jpg TESSALY_CLI DEMO_SERVICE
set -uo pipefail
program=$1
picture=$2
cli=$3
demo=$4
scale=${TESSALY_TEST_TIME_SCALE:-1}
source "$(dirname "$0")/display_session.sh"
require_tools Xvfb xdotool

export LSAN_OPTIONS="suppressions=$(dirname "$0")/captcha_dialog.lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
make_scratch captcha-dialog
start_xvfb
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# Starts the dialog on the picture and waits for its window: sets $pid, $window.
open_dialog() { # NAME
  "$program" "$picture" >"$work/$1.out" 2>"$work/$1.err" &
  pid=$!
  pids+=("$pid")
  window=
  for ((tries = 0; tries < 100 * scale; tries++)); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name 'Tessaly' 2>/dev/null | head -n 1)
    [[ -n $window ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ -n $window ]] || {
    fail "$1: no dialog appeared: $(cat "$work/$1.err")"
    return 1
  }
  # No window manager: the keyboard goes where the pointer is.
  xdotool mousemove --window "$window" 5 5 && xdotool windowfocus --sync "$window"
}

# Waits for the dialog to end; sets $status.
await_end() { # NAME
  status=
  for ((tries = 0; tries < 100 * scale; tries++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$1: the dialog is still open"
    return 1
  fi
  wait "$pid"
  status=$?
}

if open_dialog typed; then
  xdotool key Return  # nothing typed yet: no answer
  xdotool type --delay 20 'ab12'
  xdotool key Return
  if await_end typed; then
    [[ $status -eq 0 ]] || fail "a typed code and Enter: status $status ($(cat "$work/typed.err"))"
    [[ $(od -An -c "$work/typed.out" | tr -s ' ') == " a b 1 2 \n" ]] ||
      fail "a typed code and Enter printed '$(cat "$work/typed.out")'"
  fi
fi

if open_dialog escaped; then
  xdotool type --delay 20 'zz'
  xdotool key Escape
  if await_end escaped; then
    [[ $status -eq 1 ]] || fail "Escape: status $status"
    [[ ! -s $work/escaped.out ]] || fail "Escape printed '$(cat "$work/escaped.out")'"
  fi
fi

printf 'GIF89a no picture' >"$work/not-a-picture.jpg"
for case in "$work/not-a-picture.jpg" "$work/missing.jpg"; do
  "$program" "$case" >"$work/bad.out" 2>"$work/bad.err"
  status=$?
  [[ $status -eq 2 ]] || fail "$case: status $status"
  grep -q "^tessaly-captcha-dialog: .*$(basename "$case")" "$work/bad.err" ||
    fail "$case: no message names it: $(cat "$work/bad.err")"
done
"$program" >/dev/null 2>&1
[[ $? -eq 2 ]] || fail "no argument: not a usage error"

# tessaly-cli --captcha-command tessaly-captcha-dialog --jobs 2, from a desktop.
"$demo" --port 0 >"$work/demo.log" 2>&1 &
pids+=($!)
origin=
for ((tries = 0; tries < 100 * scale; tries++)); do
  origin=$(sed -n 's|^demo service: listening on \(http://[0-9.:]*\)/ .*|\1|p' "$work/demo.log")
  [[ -n $origin ]] && break
  sleep 0.1
done
if [[ -z $origin ]]; then
  fail "the demo service did not start: $(cat "$work/demo.log")"
else
  PATH="$(dirname "$program"):$PATH" TESSALY_SERVICE_HOST=${origin#http://} LC_ALL=C.UTF-8 \
    "$cli" --json --retries 0 --jobs 2 --captcha-command tessaly-captcha-dialog \
    "$origin/file/1001" "$origin/file/1002" >"$work/cli.out" 2>"$work/cli.err" </dev/null &
  cli_pid=$!
  pids+=("$cli_pid")
  dialogs=()
  for ((tries = 0; tries < 200 * scale; tries++)); do
    mapfile -t dialogs < <(xdotool search --onlyvisible --name '^Tessaly' 2>/dev/null)
    ((${#dialogs[@]} >= 2)) && break
    sleep 0.1
  done
  if ((${#dialogs[@]} < 2)); then
    fail "two jobs: ${#dialogs[@]} dialogs came up: $(cat "$work/cli.err")"
  else
    for window in "${dialogs[@]}"; do
      xdotool mousemove --window "$window" 5 5 && xdotool windowfocus --sync "$window"
      xdotool type --delay 20 'zzzz'
      xdotool key Return
    done
    for ((tries = 0; tries < 200 * scale; tries++)); do
      kill -0 "$cli_pid" 2>/dev/null || break
      sleep 0.1
    done
    wait "$cli_pid"
    status=$?
    [[ $status -eq 1 ]] || fail "two jobs: tessaly-cli ended with $status: $(cat "$work/cli.err")"
    refused=$(grep -c '"status":"captcha-refused"' "$work/cli.out")
    [[ $refused -eq 2 ]] || fail "two jobs: the service did not refuse both typed codes: $(cat "$work/cli.out" "$work/cli.err")"
  fi
fi

((failed == 0)) && echo "PASS: the dialog prints a typed code, ends with 1 on Escape, 2 for a bad picture, and answers tessaly-cli's jobs"
exit "$failed"
