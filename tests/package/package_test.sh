#!/usr/bin/env bash
# Builds the Debian package with CPack from the built tree, unpacks it, and
# checks it as an installed system would meet it: the desktop entry's program
# and icon are where it says, Depends names every library the programs open
# (also those opened with dlopen, which dpkg-shlibdeps cannot see), and the
# unpacked window program starts and shows its window.
# Usage: package_test.sh CPACK BUILD_DIR WITH_CLI(ON|OFF)
# Exit 77 (skipped) when dpkg-deb is missing.
set -euo pipefail
cpack=$1
build=$2
with_cli=$3

if ! command -v dpkg-deb >/dev/null; then
  echo "skipped: dpkg-deb is missing (Debian's dpkg), so no .deb can be built or read"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# With Ninja, cpack packs what is built and starts no build of its own.
started=$SECONDS
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
debs=("$work"/out/*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
  cat "$work/cpack.log"
  echo "FAIL: cpack should make exactly one .deb, made: ${debs[*]}"
  exit 1
fi
deb=${debs[0]}
echo "built $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB) in $((SECONDS - started)) s"

root=$work/root
dpkg-deb -x "$deb" "$root"

# The programs and the files a desktop needs, where the package puts them.
programs=(tessaly tessaly-demo-service)
[[ $with_cli == ON ]] && programs+=(tessaly-cli)
for program in "${programs[@]}"; do
  [[ -x $root/usr/bin/$program ]] || fail "usr/bin/$program is missing or not executable"
done
app_id=io.github.tessaly.Tessaly
desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
[[ -f $desktop ]] || fail "the desktop entry usr/share/applications/$app_id.desktop is missing"
[[ -f $metainfo ]] || fail "the metainfo usr/share/metainfo/$app_id.metainfo.xml is missing"
[[ -f $root/usr/share/doc/tessaly/LICENSE ]] || fail "the licence usr/share/doc/tessaly/LICENSE is missing"

# What the desktop entry names must resolve inside the package: Exec's program
# on the package's PATH (or at its absolute path), Icon in the hicolor theme.
if [[ -f $desktop ]]; then
  exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)
  exec_program=${exec_line%% *}
  if [[ -z $exec_program ]]; then
    fail "the desktop entry has no Exec line"
  elif [[ $exec_program == /* ]]; then
    [[ -x $root$exec_program ]] || fail "Exec=$exec_line: $exec_program is not in the package"
  else
    [[ -x $root/usr/bin/$exec_program ]] || fail "Exec=$exec_line: usr/bin/$exec_program is not in the package"
  fi
  icon=$(sed -n 's/^Icon=//p' "$desktop" | head -n 1)
  icons=()
  if [[ -n $icon ]]; then
    mapfile -t icons < <(find "$root/usr/share/icons/hicolor" -path "*/apps/$icon.*" \
      \( -name "$icon.png" -o -name "$icon.svg" \) 2>/dev/null)
  fi
  ((${#icons[@]})) || fail "Icon=$icon: no usr/share/icons/hicolor/*/apps/$icon.png or .svg in the package"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the installed desktop entry"
  else
    echo "note: desktop-file-validate is missing (desktop-file-utils); entry not validated"
  fi
fi
if [[ -f $metainfo ]]; then
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.log" 2>&1 ||
      { cat "$work/appstream.log"; fail "appstreamcli rejects the installed metainfo"; }
  else
    echo "note: appstreamcli is missing (appstream); metainfo not validated"
  fi
fi

# Depends must name the libraries the programs link (from dpkg-shlibdeps) and
# those opened at run time, each as a package of its own.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
needed=(libcurl4 libgd3 xdg-utils libqt6widgets6 libqt6gui6 'libicu[0-9]+' 'libjpeg62-turbo|libjpeg[0-9]+')
[[ $with_cli == ON ]] && needed+=('libchafa[0-9]+')
for name in "${needed[@]}"; do
  grep -Eq "(^|, |\| )($name)( |,|$)" <<<"$depends" || fail "Depends does not name ${name//|/ or }"
done

# The unpacked program starts on its own and shows its window: it ends by
# itself once shown, with status 0, within a bounded time.
mkdir -m 700 "$work/runtime"
status=0
env -u TESSALY_SERVICE_HOST -u TESSALY_HOME_PAGE -u TESSALY_SPONSOR_PAGE \
  QT_QPA_PLATFORM=offscreen TESSALY_QUIT_WHEN_SHOWN=1 XDG_RUNTIME_DIR="$work/runtime" \
  HOME="$work" timeout 30 "$root/usr/bin/tessaly" >"$work/window.log" 2>&1 || status=$?
if [[ $status -ne 0 ]]; then
  cat "$work/window.log"
  fail "the unpacked usr/bin/tessaly did not show its window and end with status 0 (status $status; 124 is the 30 s time-out)"
fi
"$root/usr/bin/tessaly-demo-service" --help >/dev/null || fail "the unpacked tessaly-demo-service --help fails"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
