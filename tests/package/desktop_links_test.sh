#!/usr/bin/env bash
# Tessaly as the desktop's handler of Thunder, FlashGet and QQ links, on a real
# X server (Xvfb) with the installed tree (cmake --install into a scratch
# prefix, XDG_DATA_DIRS pointing there, chosen with `xdg-mime default`):
#   - `xdg-open 'thunder://...'` with no window open brings up the window with
#     the three addresses (read back by double clicks and the clipboard);
#   - the hand-off menu's curl command fetches the file's exact bytes, with no
#     cookie and no Referer;
#   - with the window open, the next link goes to the same window and the
#     second process exits 0 within a second, once the window took it, ending
#     the desktop's startup notification ("remove:" on _NET_STARTUP_INFO);
#   - a link the open window refuses makes the second process say why and
#     exit 1;
#   - a killed window's socket file does not stop the next link from opening a
#     window.
# The file is served by a plain loopback server: the demo service hands its
# files only to a session that solved its captcha, which no link carries.
# Usage: desktop_links_test.sh BUILD_DIR FOLDER_SERVER
set -uo pipefail
build=$1
folder_server=$2
scale=${TESSALY_TEST_TIME_SCALE:-1}
source "$(dirname "$0")/../desktop/display_session.sh"
require_tools Xvfb xdg-open xdg-mime xdotool xclip xev xprop stdbuf curl update-desktop-database

make_scratch links
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "desktop link checks passed"
  exit 0
}

root=$work/root
if ! cmake --install "$build" --prefix "$root" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install failed"
  exit 1
fi
app_id=io.github.tessaly.Tessaly
grep -q 'x-scheme-handler/thunder=.*'"$app_id" "$root/share/applications/mimeinfo.cache" 2>/dev/null ||
  fail "cmake --install did not register the desktop entry in share/applications/mimeinfo.cache"

# A desktop of its own: no desktop environment, so xdg-open takes the
# generic path through xdg-mime, as on a bare window manager.
Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=
for ((tries = 0; tries < 100; tries++)); do
  [[ -s $work/display ]] && display=:$(head -n 1 "$work/display") && break
  sleep 0.1
done
[[ -n $display ]] || {
  fail "no Xvfb display could be started: $(cat "$work/xvfb.log")"
  finish
}
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION \
  KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID BROWSER
mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/fetch" "$work/files"
make_short_runtime
export DISPLAY=$display HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
export XDG_DATA_HOME=$work/home/.local/share XDG_DATA_DIRS=$root/share:/usr/share
export PATH=$root/bin:$PATH

for scheme in thunder flashget qqdl; do
  xdg-mime default "$app_id.desktop" "x-scheme-handler/$scheme"
  chosen=$(xdg-mime query default "x-scheme-handler/$scheme")
  [[ $chosen == "$app_id.desktop" ]] || fail "xdg-mime chose '$chosen' for $scheme links"
done

# The files, on a loopback server of their own.
head -c 300000 /dev/urandom >"$work/files/年度报告.pdf"
head -c 70000 /dev/urandom >"$work/files/holiday-photos.zip"
head -c 5000 /dev/urandom >"$work/files/notes.txt"
"$folder_server" "$work/files" 170 >"$work/port" 2>"$work/server.log" &
pids+=($!)
for ((tries = 0; tries < 100; tries++)); do [[ -s $work/port ]] && break; sleep 0.1; done
origin=http://127.0.0.1:$(head -n 1 "$work/port")

b64() { printf '%s' "$1" | base64 -w 0; }
# The links as sites write them: the name's raw UTF-8 inside; FlashGet's with
# a referring site's tail; QQ's with "=" as "%3D" and a browser's trailing
# slash. (xdg-open matches the scheme in lower case only, as browsers pass it.)
raw1="$origin/年度报告.pdf"
plain1="$origin/%E5%B9%B4%E5%BA%A6%E6%8A%A5%E5%91%8A.pdf"
link1="thunder://$(b64 "AA${raw1}ZZ")"
plain2="$origin/holiday-photos.zip"
link2="flashget://$(b64 "[FLASHGET]${plain2}[FLASHGET]")&site"
plain3="$origin/notes.txt"
link3="qqdl://$(b64 "$plain3" | sed 's/=/%3D/g')/"

# The window's boxes, centred in the address group (client coordinates).
plain_box="325 219"
thunder_box="325 254"
flashget_box="325 288"

window_ids() { xdotool search --onlyvisible --name '^Tessaly1\.1' 2>/dev/null; }
wait_for_window() {
  for ((tries = 0; tries < 100 * scale; tries++)); do
    window=$(window_ids | head -n 1)
    [[ -n $window ]] && return 0
    sleep 0.1
  done
  return 1
}
clipboard() { xclip -o -selection clipboard 2>/dev/null; }
# What a double click on the box at X Y copies (the stored address).
# shellcheck disable=SC2086 # X and Y
box_text() { double_click_copy "$window" $1; }
expect_boxes() { # NAME PLAIN WRAPPED
  local got
  got=$(box_text "$plain_box")
  [[ $got == "$2" ]] || fail "$1: the plain box holds '$got', expected '$2'"
  got=$(box_text "$thunder_box")
  [[ $got == "thunder://$(b64 "AA${3}ZZ")" ]] || fail "$1: the Thunder box holds '$got'"
  got=$(box_text "$flashget_box")
  [[ $got == "flashget://$(b64 "[FLASHGET]${3}[FLASHGET]")" ]] || fail "$1: the FlashGet box holds '$got'"
}

# 1. No window open: the link opens one, with its three addresses.
xdg-open "$link1" >"$work/first.log" 2>&1 &
pids+=($!)
wait_for_window || {
  fail "xdg-open '$link1' brought up no window ($(cat "$work/first.log"))"
  finish
}
first_window=$window
first_pid=$(xdotool getwindowpid "$window")
sleep 0.5 # the window takes the address right after it shows
expect_boxes "first link" "$plain1" "$raw1"
echo "xdg-open of a Thunder link: window $window (pid $first_pid), plain box $(box_text "$plain_box")"

# 2. The hand-off menu's curl command, run by a shell, fetches the file.
printf 'empty' | xclip -selection clipboard -i
# shellcheck disable=SC2086 # X and Y
xdotool mousemove --window "$window" $plain_box click 3
sleep 0.5
# The hand-off entries close the menu: copy curl, wget, aria2c, send to aria2.
xdotool key Up Up Up Up Return
command=
for ((tries = 0; tries < 50 * scale; tries++)); do
  command=$(clipboard)
  [[ $command == curl* ]] && break
  sleep 0.1
done
if [[ $command != curl* ]]; then
  fail "the hand-off menu copied no curl command (clipboard: '$command')"
else
  echo "copied: $command"
  [[ $command != *Cookie* && $command != *Referer* ]] || fail "a link's curl command sends a cookie or a Referer: $command"
  (cd "$work/fetch" && bash -c "$command") >"$work/curl.log" 2>&1 || fail "the curl command failed: $(cat "$work/curl.log")"
  fetched=$(find "$work/fetch" -type f | head -n 1)
  if [[ -z $fetched ]]; then
    fail "the curl command saved nothing"
  else
    cmp -s "$fetched" "$work/files/年度报告.pdf" || fail "curl saved $(basename "$fetched") with other bytes than the file"
    echo "curl saved $(basename "$fetched"), $(stat -c %s "$fetched") bytes, the file's own"
  fi
fi

# 3. With the window open: the next link goes to it. xdg-open itself (a
# shell script asking xdg-mime) takes its own time; the second tessaly
# process, as the desktop entry runs it, ends within a second.
status=0
timeout 10 xdg-open "$link2" >"$work/second.log" 2>&1 || status=$?
[[ $status -eq 0 ]] || fail "the second xdg-open ended with status $status ($(cat "$work/second.log"))"
windows=$(window_ids | wc -l)
[[ $windows -eq 1 && $(window_ids) == "$first_window" ]] || fail "after the second link: $windows window(s), expected the first alone"
expect_boxes "second link" "$plain2" "$plain2"
echo "second link by xdg-open: status $status; windows shown: $windows; plain box $(box_text "$plain_box")"
# Started as a launcher with startup notification starts it: the window ends
# the "starting…" feedback with a message to the root window.
stdbuf -oL xev -root -event property >"$work/xev.log" 2>&1 &
pids+=($!)
# A sign that xev listens: it reports a property set on the root window.
for ((tries = 0; tries < 50 * scale; tries++)); do
  xprop -root -f _TESSALY_TEST 8s -set _TESSALY_TEST "$tries"
  grep -q _TESSALY_TEST "$work/xev.log" && break
  sleep 0.1
done
start=$(date +%s%N)
status=0
DESKTOP_STARTUP_ID="tessaly-test-$$_TIME0" timeout 10 tessaly "$link1" >"$work/direct.log" 2>&1 || status=$?
elapsed=$((($(date +%s%N) - start) / 1000000))
[[ $status -eq 0 ]] || fail "tessaly LINK with a window open ended with status $status ($(cat "$work/direct.log"))"
((elapsed <= 1000 * scale)) || fail "tessaly LINK with a window open took ${elapsed} ms"
[[ $(window_ids | wc -l) -eq 1 ]] || fail "tessaly LINK opened a second window"
expect_boxes "the first link again" "$plain1" "$raw1"
for ((tries = 0; tries < 50 * scale; tries++)); do
  grep -q '_NET_STARTUP_INFO_BEGIN' "$work/xev.log" && break
  sleep 0.1
done
grep -q '_NET_STARTUP_INFO_BEGIN' "$work/xev.log" || fail "the window sent no startup-notification message"
echo "tessaly LINK with the window open: status $status after ${elapsed} ms; startup notification ended"
status=0
timeout 10 tessaly "thunder://$(head -c 20000 /dev/zero | tr '\0' A)" >"$work/refused.log" 2>&1 || status=$?
[[ $status -eq 1 ]] || fail "a link the window refuses ended with status $status"
grep -q '链接太长' "$work/refused.log" || fail "a link the window refuses said: $(cat "$work/refused.log")"
echo "a 20 KB link with the window open: status $status, $(cat "$work/refused.log")"

# 4. A killed window leaves its socket file; the next link still opens a window.
kill -KILL "$first_pid"
for ((tries = 0; tries < 50 && $(window_ids | wc -l) > 0; tries++)); do sleep 0.1; done
[[ -S $XDG_RUNTIME_DIR/tessaly-window-x11-_3A${display#:} ]] || echo "note: the killed window left no socket file"
xdg-open "$link3" >"$work/third.log" 2>&1 &
pids+=($!)
if wait_for_window; then
  [[ $(xdotool getwindowpid "$window") != "$first_pid" ]] || fail "the third link went to the killed window"
  sleep 0.5
  expect_boxes "after a killed window" "$plain3" "$plain3"
  echo "after kill -9 of the window: a new window $window took the QQ link"
else
  fail "after a killed window, xdg-open '$link3' brought up no window ($(cat "$work/third.log"))"
fi
pkill_pid=$(xdotool getwindowpid "$window" 2>/dev/null)
[[ -n $pkill_pid ]] && kill "$pkill_pid" 2>/dev/null

finish
