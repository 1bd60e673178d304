#!/usr/bin/env bash
# Installs the Debian packages Tessaly needs (Debian 12). Without an argument:
# what building and running the window, tessaly-cli, the captcha dialog and
# the demo service take (scripts/run.sh). With --for-tests: also what the
# tests, the sanitizer and fuzz builds, the benchmarks and the package check
# take, and the zh_CN.UTF-8 locale the translated messages are tested in
# (scripts/build.sh, test.sh, bench.sh).
# Idempotent: when everything is present it only asks dpkg and returns. A
# normal user gets sudo asked for the installation; without sudo, the command
# for root is printed instead. Another apt or dpkg at work is waited for.
set -euo pipefail

for_tests=
case "${1:-}" in
  "") ;;
  --for-tests) for_tests=1 ;;
  *)
    echo "usage: setup.sh [--for-tests]" >&2
    exit 2
    ;;
esac

packages=(
  build-essential cmake ninja-build pkg-config gettext
  qt6-base-dev qt6-qpa-plugins qt6-wayland libgl-dev libxcb1-dev
  libcurl4-openssl-dev libidn2-dev libicu-dev libjpeg-dev libgd-dev libtiff-dev
  libcpp-httplib-dev libchafa-dev libglib2.0-dev libwslay-dev nlohmann-json3-dev
  fonts-wqy-microhei qt6-translations-l10n xdg-utils aria2 xvfb xauth
  libsecret-1-dev scdoc
)

if [[ -n $for_tests ]]; then
  packages+=(
    git clang googletest libgtest-dev libgmock-dev libbenchmark-dev
    x11-utils xdotool xclip curl wget tmux locales
    dpkg-dev desktop-file-utils appstream openssl
    gnome-keyring lintian man-db groff-base bash-completion zsh fish
    weston mutter dbus at-spi2-core python3-pyatspi qt6-gtk-platformtheme x11-apps
    libwayland-dev wayland-protocols
  )
  # The fuzz targets link clang's sanitizer and libFuzzer runtime, which comes
  # in a package per clang release: take the one of the clang installed, or of
  # the clang apt would install. A fresh machine may have no package lists yet
  # to ask; Debian 12's clang is 14.
  clang_major=
  if command -v clang >/dev/null; then
    clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)
  else
    clang_major=$(apt-cache depends clang 2>/dev/null | sed -n 's/.*Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1)
  fi
  packages+=("libclang-rt-${clang_major:-14}-dev")
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  # Unpacked and configured; a trigger still to run (a font cache, the man
  # database) does not make it missing.
  case "$status" in
    "install ok installed" | "install ok triggers-pending" | "install ok triggers-awaited") ;;
    *) missing+=("$p") ;;
  esac
done

# The translated messages are tested under zh_CN.UTF-8, which a fresh Debian
# does not generate.
need_locale=
if [[ -n $for_tests ]] && ! locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
  need_locale=1
fi
((${#missing[@]})) || [[ -n $need_locale ]] || exit 0

# Uncommented in locale.gen, so that a later locale-gen keeps it.
locale_command="sed -i 's/^# *\\(zh_CN\\.UTF-8 UTF-8\\)/\\1/' /etc/locale.gen && locale-gen"
export DEBIAN_FRONTEND=noninteractive
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    if ((${#missing[@]})); then
      echo "setup: these Debian packages are missing: ${missing[*]}" >&2
      echo "setup: installing them needs root, and sudo is not installed. As root, run:" >&2
      echo "apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    else
      echo "setup: the zh_CN.UTF-8 locale is missing; generating it needs root, and sudo is not installed. As root, run:" >&2
    fi
    [[ -z $need_locale ]] || echo "$locale_command" >&2
    echo "setup: then run this command again as yourself." >&2
    exit 1
  fi
  # sudo resets the environment: apt's setting goes on its command line.
  as_root=(sudo DEBIAN_FRONTEND=noninteractive)
fi
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}${as_root:+ (with sudo)}"
  # Another apt or dpkg (an update running in the background) holds the lock
  # for a while: wait for it rather than fail.
  wait_for_lock=(-o DPkg::Lock::Timeout=300)
  "${as_root[@]}" apt-get "${wait_for_lock[@]}" update -qq
  "${as_root[@]}" apt-get "${wait_for_lock[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi
if [[ -n $need_locale ]]; then
  echo "setup: generating the zh_CN.UTF-8 locale${as_root:+ (with sudo)}"
  "${as_root[@]}" sh -c "$locale_command" >/dev/null
fi
