#!/usr/bin/env bash
# Installs every Debian package Tessaly builds, tests and runs with.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libcurl4-openssl-dev libicu-dev libjpeg-dev libgd-dev libtiff-dev
  libcpp-httplib-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei xvfb xauth x11-utils
  aria2 nlohmann-json3-dev curl wget libchafa-dev libglib2.0-dev tmux
)

updated=
install_missing() {
  local missing=() p status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [[ -z "$updated" ]]; then
    apt-get update -qq
    updated=1
  fi
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install_missing "${packages[@]}"

# The fuzz targets link clang's sanitizer and libFuzzer runtime, which comes
# in a package per clang release: take the one of the clang installed.
clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)
if [[ -z "$clang_major" ]]; then
  echo "setup: cannot read clang's version from 'clang --version'" >&2
  exit 1
fi
install_missing "libclang-rt-${clang_major}-dev"
