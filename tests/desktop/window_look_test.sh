#!/usr/bin/env bash
# The window's pixels do not follow the desktop's font or theme: the window
# shown on an Xvfb display of its own, once with Qt's plain X11 theme, once
# under GNOME's theme (Qt's GTK platform theme) with an 11 pt interface font,
# and once with a 16 pt one; the three dumps of the window must be the same
# pixel for pixel. TESSALY_WINDOW_SHOTS=DIR keeps the three as PNG files.
# Usage: window_look_test.sh TESSALY_WINDOW_PROGRAM
set -uo pipefail
program=$1
here=$(dirname "$0")
scale=${TESSALY_TEST_TIME_SCALE:-1}
python=/usr/bin/python3
source "$(dirname "$0")/display_session.sh"
require_tools Xvfb xdotool xwd "$python"
gtk_theme=$(find /usr/lib/*/qt6/plugins/platformthemes -name 'libqgtk3.so' 2>/dev/null | head -n 1)
[[ -n $gtk_theme ]] || {
  echo "SKIP: Qt's GTK platform theme (qt6-gtk-platformtheme) is missing (scripts/setup.sh installs it)"
  exit 77
}

make_scratch look

start_xvfb
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_FONT_DPI QT_SCALE_FACTOR \
  WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION GTK_THEME
# Nothing under the pointer: no control drawn hovered, and with no window
# manager the keyboard follows the pointer, so no caret blinks either.
xdotool mousemove 0 0

# Dumps the window shown under the environment given until two dumps in a row
# agree (it has drawn itself), then closes it. NAME VAR=VALUE...
shoot() {
  local name=$1 home=$work/$1 window= pid tries
  shift
  mkdir -p "$home/config/gtk-3.0" && mkdir -m 700 "$home/runtime"
  env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" "$@" \
    "$program" >"$work/$name.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  for ((tries = 0; tries < 100 * scale; tries++)); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name '^Tessaly1\.1' 2>/dev/null | head -n 1)
    [[ -n $window ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -z $window ]]; then
    echo "FAIL: $name: no window appeared ($(cat "$work/$name.log")); the X server: $(cat "$work/xvfb.log")"
    return 1
  fi
  for ((tries = 0; tries < 50 * scale; tries++)); do
    xwd -silent -id "$window" -out "$work/$name.xwd" 2>/dev/null &&
      cmp -s "$work/$name.xwd" "$work/$name.before" 2>/dev/null && break
    cp "$work/$name.xwd" "$work/$name.before" 2>/dev/null
    sleep 0.1
  done
  local size
  size=$(xwininfo -id "$window" 2>/dev/null | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo "$name: window of $size dumped"
  [[ -s $work/$name.xwd ]]
}

failed=0
# GTK reads its interface font from settings.ini when no settings daemon runs.
for points in 11 16; do
  mkdir -p "$work/gnome-$points/config/gtk-3.0"
  printf '[Settings]\ngtk-font-name=Sans %s\n' "$points" >"$work/gnome-$points/config/gtk-3.0/settings.ini"
done
shoot plain || failed=1
shoot gnome-11 XDG_CURRENT_DESKTOP=GNOME || failed=1
shoot gnome-16 XDG_CURRENT_DESKTOP=GNOME || failed=1
((failed)) && exit 1

if [[ -n ${TESSALY_WINDOW_SHOTS:-} ]]; then
  mkdir -p "$TESSALY_WINDOW_SHOTS"
  for name in plain gnome-11 gnome-16; do
    "$python" "$here/window_pixels.py" png "$work/$name.xwd" "$TESSALY_WINDOW_SHOTS/$name.png"
  done
  echo "kept in $TESSALY_WINDOW_SHOTS: plain.png gnome-11.png gnome-16.png"
fi
if ! "$python" "$here/window_pixels.py" same "$work/plain.xwd" "$work/gnome-11.xwd" "$work/gnome-16.xwd"; then
  echo "FAIL: the window's pixels follow the desktop's font or theme"
  exit 1
fi
echo "the window's pixels are the same under the plain theme and GNOME's at 11 pt and 16 pt"
