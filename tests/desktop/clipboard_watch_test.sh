#!/usr/bin/env bash
# A watched clipboard on a real X server (Xvfb), with copies made by another
# program (xclip), against a logging loopback web server that serves the demo
# service's download pages as the service:
#   - a Thunder link fills the boxes (read back by double clicks);
#   - the window's own double-click copy of a page address is not taken back;
#   - a text holding a page address of the service asks for its captcha;
#   - an address that is no download page, and another host's page, do nothing.
# Usage: clipboard_watch_test.sh TESSALY_WINDOW_PROGRAM DEMO_SERVICE
set -uo pipefail
program=$1
demo=$2
scale=${TESSALY_TEST_TIME_SCALE:-1}
python=/usr/bin/python3
source "$(dirname "$0")/display_session.sh"
require_tools Xvfb xdotool xclip curl "$python"

make_scratch clipboard
start_xvfb
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME WAYLAND_DISPLAY XDG_CURRENT_DESKTOP
mkdir -m 700 "$work/runtime"
mkdir -p "$work/home" "$work/site/file"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The demo service's pages, saved and served by a server that logs each request.
start_demo "$demo"
for id in 1001 1002; do
  curl -sf "$origin/file/$id" -o "$work/site/file/$id" || {
    echo "FAIL: the demo service's page $id did not come"
    exit 1
  }
done
"$python" -u -m http.server 0 --bind 127.0.0.1 --directory "$work/site" >"$work/server.log" 2>&1 &
pids+=($!)
wait_for_line "$work/server.log" 'Serving HTTP' || {
  echo "FAIL: the web server did not start: $(cat "$work/server.log")"
  exit 1
}
port=$(sed -n 's|.* port \([0-9]*\) .*|\1|p' "$work/server.log" | head -n 1)
origin=http://127.0.0.1:$port

TESSALY_WATCH_CLIPBOARD=1 TESSALY_SERVICE_HOST=127.0.0.1:$port "$program" >"$work/window.log" 2>&1 &
pids=($! "${pids[@]}")
window=
for ((tries = 0; tries < 100 * scale; tries++)); do
  window=$(xdotool search --onlyvisible --name '^Tessaly' 2>/dev/null | head -n 1)
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || {
  echo "FAIL: no window came up: $(cat "$work/window.log")"
  exit 1
}

copy() { printf '%s' "$1" | xclip -selection clipboard -i; }
# What a double click on the plain box copies.
plain_box() { double_click_copy "$window" 325 219; }

# Nothing to take: no download page, another host's page (*.localhost comes
# back to this server, so a wrong take would show in its log).
copy "$origin/index.html 看看"
copy "下载页 http://other.localhost:$port/file/1001"

# A Thunder link of a page address: the boxes show that address, and the
# double-click copy of it, the window's own, is not taken for a page.
inner="$origin/file/1001"
copy "thunder://$(printf 'AA%sZZ' "$inner" | base64 -w 0)"
got=
for ((round = 0; round < 20 * scale; round++)); do
  got=$(plain_box)
  [[ $got == "$inner" ]] && break
  sleep 0.1
done
[[ $got == "$inner" ]] || fail "after a Thunder link on the clipboard the plain box holds '$got', expected '$inner'"

# A page address in a text: its page and its captcha are asked for.
copy "第二卷：$origin/file/1002 提取码见下"
wait_for_line "$work/server.log" 'GET /file/1002 ' || fail "the copied page address was not fetched"
wait_for_line "$work/server.log" 'GET /randcodeV2.php?fid=1002' || fail "the copied page's captcha was not asked for"

# Everything before that sign came in order and was left aside.
for path in /index.html /file/1001; do
  ! grep -q "GET $path " "$work/server.log" || fail "$path was fetched: a copy that is no page of the service, or the window's own, was taken"
done

if ((failures)); then
  echo "server's log:"
  cat "$work/server.log"
  echo "window's output: $(cat "$work/window.log")"
  exit 1
fi
echo "a copied link fills the boxes, a copied page asks for its captcha, the rest and the window's own copy are left"
