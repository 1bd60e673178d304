#!/usr/bin/env bash
# Installs every Debian package Tessaly builds, tests, packages and runs with
# (Debian 12). Idempotent: when everything is present it only asks dpkg and
# returns. A normal user gets sudo asked for the installation; without sudo,
# the command for root is printed instead.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang
  qt6-base-dev qt6-qpa-plugins libgl-dev libxcb1-dev
  libcurl4-openssl-dev libidn2-dev libicu-dev libjpeg-dev libgd-dev libtiff-dev
  libcpp-httplib-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei xvfb xauth x11-utils xdg-utils xdotool xclip
  aria2 libwslay-dev nlohmann-json3-dev curl wget libchafa-dev libglib2.0-dev tmux
  libsecret-1-dev gnome-keyring
  dpkg-dev desktop-file-utils appstream openssl
  qt6-translations-l10n scdoc lintian man-db groff-base bash-completion zsh fish
  weston mutter dbus at-spi2-core python3-pyatspi qt6-wayland qt6-gtk-platformtheme x11-apps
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

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0

export DEBIAN_FRONTEND=noninteractive
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: these Debian packages are missing: ${missing[*]}" >&2
    echo "setup: installing them needs root, and sudo is not installed. As root, run:" >&2
    echo "apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    echo "setup: then run this command again as yourself." >&2
    exit 1
  fi
  # sudo resets the environment: apt's setting goes on its command line.
  as_root=(sudo DEBIAN_FRONTEND=noninteractive)
fi
echo "setup: installing ${missing[*]}${as_root:+ (with sudo)}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
