#!/usr/bin/env bash
# Builds the Debian package with CPack from the built tree, unpacks it, and
# checks it as an installed system would meet it: the desktop entry's program
# and icon are where it says, Depends names every library the programs open
# (also those opened with dlopen, which dpkg-shlibdeps cannot see), and the
# unpacked window program starts and shows its window.
# Both packages pass lintian (but for the tags tests/package/lintian_allowed.txt
# names, with reasons); the manual pages render without a warning and name
# every setting and option; tessaly-cli's completions load in bash, zsh and
# fish and offer exactly the options its --help gives.
# Usage: package_test.sh CPACK BUILD_DIR SOURCE_DIR WITH_CLI(ON|OFF)
# Exit 77 (skipped) when dpkg-deb is missing.
set -euo pipefail
cpack=$1
build=$2
source=$3
with_cli=$4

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
  echo "FAIL: cpack could not build the packages"
  exit 1
fi
deb=$(compgen -G "$work/out/tessaly_*.deb" || true)
demo_deb=$(compgen -G "$work/out/tessaly-demo-service_*.deb" || true)
made=$(cd "$work/out" && ls ./*.deb 2>/dev/null | wc -l)
if [[ -z $deb || -z $demo_deb || $made -ne 2 ]]; then
  cat "$work/cpack.log"
  echo "FAIL: cpack should make tessaly_*.deb and tessaly-demo-service_*.deb, made: $(ls "$work/out")"
  exit 1
fi
for package in "$deb" "$demo_deb"; do
  echo "built $(basename "$package") ($(du -k "$package" | cut -f1) KiB)"
done
echo "packed in $((SECONDS - started)) s"

root=$work/root
dpkg-deb -x "$deb" "$root"
demo_root=$work/demo-root
dpkg-deb -x "$demo_deb" "$demo_root"

# The programs and the files a desktop needs, where the package puts them.
programs=(tessaly tessaly-captcha-dialog)
[[ $with_cli == ON ]] && programs+=(tessaly-cli)
for program in "${programs[@]}"; do
  [[ -x $root/usr/bin/$program ]] || fail "usr/bin/$program is missing or not executable"
done
[[ -x $demo_root/usr/bin/tessaly-demo-service ]] || fail "tessaly-demo-service: usr/bin/tessaly-demo-service is missing"
[[ ! -e $root/usr/bin/tessaly-demo-service ]] || fail "the demo service is in the main package too"
app_id=io.github.tessaly.Tessaly
desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
[[ -f $desktop ]] || fail "the desktop entry usr/share/applications/$app_id.desktop is missing"
[[ -f $metainfo ]] || fail "the metainfo usr/share/metainfo/$app_id.metainfo.xml is missing"
for tree in "$root:tessaly" "$demo_root:tessaly-demo-service"; do
  doc=${tree%%:*}/usr/share/doc/${tree#*:}
  [[ -f $doc/copyright ]] || fail "${tree#*:}: usr/share/doc/${tree#*:}/copyright is missing"
  [[ -f $doc/changelog.Debian.gz ]] || fail "${tree#*:}: usr/share/doc/${tree#*:}/changelog.Debian.gz is missing"
done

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
# those opened at run time, each as a package of its own, once; and a font
# for the window's Chinese words.
depends=$(dpkg-deb -f "$deb" Depends)
echo "tessaly Depends: $depends"
needed=(libcurl4 libgd3 libsecret-1-0 xdg-utils libqt6widgets6 libqt6gui6 'libicu[0-9]+' 'libjpeg62-turbo|libjpeg[0-9]+'
  'fonts-wqy-microhei \| fonts-noto-cjk')
[[ $with_cli == ON ]] && needed+=('libchafa[0-9]+')
for name in "${needed[@]}"; do
  grep -Eq "(^|, |\| )($name)( |,|$)" <<<"$depends" || fail "Depends does not name ${name//|/ or }"
done
# One control field's package names, each alternative on a line of its own.
names() { dpkg-deb -f "$1" "$2" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//' | sed '/^$/d'; }
for package in "$deb" "$demo_deb"; do
  repeated=$(names "$package" Depends | sort | uniq -d)
  [[ -z $repeated ]] || fail "$(basename "$package"): Depends names twice: $repeated"
done
! names "$deb" Depends | grep -q '^libcpp-httplib' || fail "tessaly depends on libcpp-httplib, which only the demo service needs"
names "$demo_deb" Depends | grep -q '^libcpp-httplib' || fail "tessaly-demo-service does not depend on libcpp-httplib"
suggests=$(dpkg-deb -f "$deb" Suggests)
for name in aria2 tessaly-demo-service; do
  names "$deb" Suggests | grep -qx "$name" || fail "tessaly does not suggest $name (Suggests: $suggests)"
  ! names "$deb" Depends | grep -qx "$name" || fail "tessaly depends on $name, which it should only suggest"
done
names "$deb" Recommends | grep -qx qt6-translations-l10n || fail "tessaly does not recommend qt6-translations-l10n"

# lintian, as a Debian maintainer runs it, on both packages.
if ! command -v lintian >/dev/null; then
  fail "lintian is missing (scripts/setup.sh installs it)"
else
  lintian --tag-display-limit 0 "$deb" "$demo_deb" >"$work/lintian.log" 2>&1
  echo "lintian says:"
  sed 's/^/  /' "$work/lintian.log"
  allowed=$(sed -n 's/^\([a-z0-9][a-z0-9-]*\) .*/\1/p' "$(dirname "$0")/lintian_allowed.txt")
  while read -r line; do
    tag=$(awk '{print $3}' <<<"$line")
    grep -qx -- "$tag" <<<"$allowed" || fail "lintian: $line"
  done < <(grep -E '^[EW]: ' "$work/lintian.log")
fi

# The manual pages: one per program, rendered by man without a warning.
pages=("$root:tessaly" "$root:tessaly-captcha-dialog" "$demo_root:tessaly-demo-service")
[[ $with_cli == ON ]] && pages+=("$root:tessaly-cli")
for entry in "${pages[@]}"; do
  page=${entry%%:*}/usr/share/man/man1/${entry#*:}.1.gz
  if [[ ! -f $page ]]; then
    fail "${entry#*:}: no manual page usr/share/man/man1/${entry#*:}.1.gz"
    continue
  fi
  MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/page.err" || fail "man cannot render ${entry#*:}(1)"
  [[ ! -s $work/page.err ]] || fail "${entry#*:}(1) renders with warnings: $(head -n 5 "$work/page.err")"
  zcat "$page" | groff -ww -man -z 2>"$work/page.err"
  [[ ! -s $work/page.err ]] || fail "${entry#*:}(1): groff warns: $(head -n 5 "$work/page.err")"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES 'EXIT STATUS'; do
    grep -q "^$section" "$work/page.txt" || fail "${entry#*:}(1) has no $section section"
  done
  cp "$work/page.txt" "$work/${entry#*:}.txt"
done
# Every setting the programs read is in the window's page; every option the
# programs' --help gives is in their pages.
mapfile -t settings < <(grep -ho '"TESSALY_[A-Z0-9_]*"' "$source/workflow/settings.cpp" "$source/app/main.cpp" | tr -d '"' | sort -u)
((${#settings[@]} >= 6)) || fail "found only ${#settings[@]} settings in the sources"
for setting in "${settings[@]}"; do
  grep -q "$setting" "$work/tessaly.txt" 2>/dev/null || fail "tessaly(1) does not name $setting"
done
# The options PROGRAM's --help names (run with no display).
options_of() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1" --help | grep -Eo -- '--[a-z][a-z0-9-]*' | sort -u
}
for entry in "${pages[@]}"; do
  program=${entry#*:}
  [[ -n $(options_of "${entry%%:*}/usr/bin/$program") ]] || fail "$program --help names no option"
  while read -r option; do
    grep -q -- "$option" "$work/$program.txt" 2>/dev/null || fail "$program(1) does not name $option, which --help gives"
  done < <(options_of "${entry%%:*}/usr/bin/$program")
done

# tessaly-cli's completions: each shell reads its file, and bash offers
# exactly the options --help gives.
if [[ $with_cli == ON ]]; then
  bash_file=$root/usr/share/bash-completion/completions/tessaly-cli
  zsh_file=$root/usr/share/zsh/vendor-completions/_tessaly-cli
  fish_file=$root/usr/share/fish/vendor_completions.d/tessaly-cli.fish
  for file in "$bash_file" "$zsh_file" "$fish_file"; do
    [[ -f $file ]] || fail "completion ${file#"$root"/} is missing"
  done
  # complete_words WORD...: what bash offers for the last word.
  complete_words() {
    bash -c 'source "$1" && shift && complete -p tessaly-cli >/dev/null &&
      COMP_WORDS=(tessaly-cli "$@") && COMP_CWORD=$# && _tessaly_cli &&
      printf "%s\n" "${COMPREPLY[@]}"' _ "$bash_file" "$@" 2>&1
  }
  bash -c 'source "$1" && complete -p tessaly-cli' _ "$bash_file" | grep -q -- '-F _tessaly_cli tessaly-cli$' ||
    fail "bash: complete -p tessaly-cli shows no completion function"
  [[ $(complete_words --ca | sort | tr '\n' ' ') == '--captcha-command --captcha-file --captcha-timeout ' ]] ||
    fail "bash: --ca completes to '$(complete_words --ca | tr '\n' ' ')'"
  [[ $(complete_words --print '' | tr '\n' ' ') == 'curl wget aria2c ' ]] ||
    fail "bash: --print completes to '$(complete_words --print '' | tr '\n' ' ')'"
  [[ $(complete_words --print = w | tr '\n' ' ') == 'wget ' ]] ||
    fail "bash: --print=w completes to '$(complete_words --print = w | tr '\n' ' ')'"
  [[ -z $(complete_words --jobs '') ]] || fail "bash: --jobs offers words, it takes a number"
  diff <(options_of "$root/usr/bin/tessaly-cli") <(complete_words -- | sort) >"$work/options.diff" ||
    fail "bash completes other options than tessaly-cli --help gives: $(cat "$work/options.diff")"
  # zsh and fish: the files parse, and name every option.
  if command -v zsh >/dev/null; then
    zsh -n "$zsh_file" || fail "zsh cannot parse _tessaly-cli"
  else
    fail "zsh is missing (scripts/setup.sh installs it)"
  fi
  if command -v fish >/dev/null; then
    fish --no-execute "$fish_file" || fail "fish cannot parse tessaly-cli.fish"
  else
    fail "fish is missing (scripts/setup.sh installs it)"
  fi
  while read -r option; do
    # '--name[...]', '(...)--name=[...]' or a brace pair '{-n,--name}'[...]'.
    grep -qE -- "[')},]$option=?(\[|\}'\[)" "$zsh_file" || fail "zsh completion lacks $option"
    grep -q -- "-l ${option#--} " "$fish_file" || fail "fish completion lacks $option"
  done < <(options_of "$root/usr/bin/tessaly-cli")
fi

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
"$demo_root/usr/bin/tessaly-demo-service" --help >/dev/null || fail "the unpacked tessaly-demo-service --help fails"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
