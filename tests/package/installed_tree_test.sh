#!/usr/bin/env bash
# The programs as installed (cmake --install into a scratch prefix), met as a
# user meets them: `tessaly --help` and `--version` answer on stdout with
# status 0 and need no display; without a display the window program says so
# in words about itself, not about the source tree; a wrong argument is a
# usage error (status 2), and so is a second address or one that is neither a
# page's nor a link; `tessaly-demo-service --version` answers; and the
# desktop entry's StartupWMClass is the class the window really has on X11;
# the launcher loads the C library alone. Under zh_CN.UTF-8 (where that
# locale is generated) both programs' help is Chinese, from the catalogue
# installed with them.
# Usage: installed_tree_test.sh BUILD_DIR VERSION
set -uo pipefail
# English unless a case asks otherwise, whatever the developer's language.
export LANG=C.UTF-8
unset LC_ALL LANGUAGE LC_MESSAGES
build=$1
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-installed.XXXXXX")
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

root=$work/root
if ! cmake --install "$build" --prefix "$root" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install failed"
  exit 1
fi
bin=$root/bin

# A hand-over to an open window is little more than a connection: the
# launcher asks the dynamic loader for the C library alone (no Qt, no ICU,
# no C++ runtime of the system's). A sanitizer build adds its own runtimes.
needed=$(readelf -d "$bin/tessaly" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
  grep -Ev '^(libc\.so\.6|ld-linux-x86-64\.so\.2|lib[atl]san\.so\.[0-9]+|libubsan\.so\.[0-9]+)$' |
  tr '\n' ' ')
[[ -z $needed ]] || fail "tessaly needs more than the C library: $needed"

# Runs PROGRAM ARGS... with no display at all; status in $status, output in
# $work/out and $work/err.
run_without_display() {
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work" \
    timeout 20 "$@" >"$work/out" 2>"$work/err" || status=$?
}

# name | expected status | expected first stdout line (regex, empty: no stdout) | stderr (regex, empty: none) | arguments...
cases=(
  "help|0|^Usage: tessaly \[OPTION\]\.\.\. \[ADDRESS\]\.\.\.$||--help"
  "short help|0|^Usage: tessaly||-h"
  "version|0|^tessaly ${version//./\\.}$||--version"
  "help after a Qt option|0|^Usage: tessaly||-style|fusion|--help"
  "no display|1||^tessaly: no display \(DISPLAY / WAYLAND_DISPLAY unset\); run it in a desktop session, or under xvfb-run$|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r -a fields <<<"$row"
  name=${fields[0]} want_status=${fields[1]} want_out=${fields[2]} want_err=${fields[3]}
  args=("${fields[@]:4}")
  run_without_display "$bin/tessaly" "${args[@]}"
  [[ $status -eq $want_status ]] || fail "tessaly ${args[*]} ($name): status $status, expected $want_status"
  if [[ -n $want_out ]]; then
    head -n 1 "$work/out" | grep -Eq "$want_out" || fail "tessaly ${args[*]} ($name): stdout starts '$(head -n 1 "$work/out")'"
  else
    [[ ! -s $work/out ]] || fail "tessaly ${args[*]} ($name): printed on stdout"
  fi
  if [[ -n $want_err ]]; then
    grep -Eq "$want_err" "$work/err" || fail "tessaly ${args[*]} ($name): stderr is '$(cat "$work/err")'"
  else
    [[ ! -s $work/err ]] || fail "tessaly ${args[*]} ($name): printed on stderr: $(cat "$work/err")"
  fi
  # The installed program must not send its user to the source tree.
  ! grep -q 'scripts/' "$work/out" "$work/err" || fail "tessaly ${args[*]} ($name): names a script of the source tree"
done
# The help names every setting the window reads.
run_without_display "$bin/tessaly" --help
for setting in TESSALY_SERVICE_HOST TESSALY_HOME_PAGE TESSALY_SPONSOR_PAGE TESSALY_ARIA2_RPC \
  TESSALY_ARIA2_SECRET TESSALY_DOWNLOAD_DIR; do
  grep -q "$setting" "$work/out" || fail "tessaly --help does not name $setting"
done

run_without_display "$bin/tessaly-demo-service" --version
[[ $status -eq 0 ]] || fail "tessaly-demo-service --version: status $status"
grep -Eq "^tessaly-demo-service ${version//./\\.}$" "$work/out" || fail "tessaly-demo-service --version printed '$(cat "$work/out")'"
if [[ -x $bin/tessaly-cli ]]; then
  run_without_display "$bin/tessaly-cli" --version
  [[ $status -eq 0 ]] || fail "tessaly-cli --version: status $status"
fi
run_without_display "$bin/tessaly-captcha-dialog" --version
[[ $status -eq 0 ]] || fail "tessaly-captcha-dialog --version: status $status"

# In Chinese where the locale exists; a language without a catalogue stays English.
if locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
  for program in tessaly tessaly-cli; do
    [[ -x $bin/$program ]] || continue
    LANG=zh_CN.UTF-8 run_without_display "$bin/$program" --help
    head -n 1 "$work/out" | grep -q "^用法：$program " ||
      fail "LANG=zh_CN.UTF-8 $program --help starts '$(head -n 1 "$work/out")'"
    LANG=de_DE.UTF-8 LANGUAGE=de run_without_display "$bin/$program" --help
    head -n 1 "$work/out" | grep -q "^Usage: $program " ||
      fail "LANGUAGE=de $program --help starts '$(head -n 1 "$work/out")'"
  done
else
  echo "the zh_CN.UTF-8 locale is not generated (scripts/setup.sh --for-tests does it): Chinese help not checked"
fi

# Wrong arguments, on a display (Qt takes its own options first): status 2,
# one line on stderr, no window.
if command -v Xvfb >/dev/null && command -v xwininfo >/dev/null; then
  # Xvfb picks a free display itself and writes its number: other test
  # runs on the machine may hold some.
  Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  display=
  for ((tries = 0; tries < 100; tries++)); do
    [[ -s $work/display ]] && display=:$(head -n 1 "$work/display") && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -z $display ]]; then
    fail "no Xvfb display could be started: $(cat "$work/xvfb.log")"
  else
    mkdir -m 700 "$work/runtime"
    # On the X server: the test command runs everything else offscreen, and
    # an offscreen window has no class to read.
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    for args in "--bogus" "some-word" "-style fusion --bogus" "ftp://a.example/f" \
      "http://a.example/file/1 some-word"; do
      status=0
      # shellcheck disable=SC2086 # the words are the arguments
      DISPLAY=$display HOME=$work XDG_RUNTIME_DIR=$work/runtime timeout 20 "$bin/tessaly" $args >"$work/out" 2>"$work/err" || status=$?
      [[ $status -eq 2 ]] || fail "tessaly $args: status $status, expected 2 (124: the window opened)"
      if [[ $(wc -l <"$work/err") -ne 1 ]] || ! grep -q '^tessaly: .*(try --help)$' "$work/err"; then
        fail "tessaly $args: stderr is '$(cat "$work/err")'"
      fi
    done

    # The class the window has, read from the X server while it shows.
    DISPLAY=$display HOME=$work XDG_RUNTIME_DIR=$work/runtime timeout 20 "$bin/tessaly" \
      >"$work/window.log" 2>&1 &
    window=$!
    class=
    for ((tries = 0; tries < 100; tries++)); do
      # A line such as: 0x200007 "Tessaly1.1...": ("tessaly" "tessaly")  570x356+...
      class=$(DISPLAY=$display xwininfo -root -tree 2>/dev/null |
        sed -n 's/.*Tessaly1\.1.*: ("\([^"]*\)" "\([^"]*\)").*/\2/p' | head -n 1)
      [[ -n $class ]] && break
      sleep 0.1
    done
    kill "$window" 2>/dev/null
    wait "$window" 2>/dev/null
    entry=$root/share/applications/io.github.tessaly.Tessaly.desktop
    wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
    if [[ -z $class ]]; then
      fail "the window's class could not be read (window log: $(cat "$work/window.log"))"
    elif [[ $wm_class != "$class" ]]; then
      fail "the desktop entry says StartupWMClass=$wm_class, the window's class is $class"
    fi
    echo "window class: $class; StartupWMClass: $wm_class"
  fi
else
  fail "Xvfb or xwininfo is missing (xvfb, x11-utils; scripts/setup.sh installs them)"
fi

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "installed tree checks passed"
