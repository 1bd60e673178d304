#!/usr/bin/env bash
# Installs the built packages on a minimal Debian 12, as a new user's machine
# would have it, and starts the window there:
#   1. bootstraps Debian 12 (minbase) with debootstrap once and keeps it as a
#      tarball in .cache/debian-check/ (later runs unpack it: a few seconds);
#   2. for each way apt can install (with the recommended packages, and with
#      --no-install-recommends), unpacks a fresh system, installs the packages
#      with `apt-get install ./tessaly_*.deb` inside it (chroot), checks that
#      fontconfig finds a font for Chinese, starts the window under Xvfb inside
#      the system and writes a screenshot to .cache/debian-check/NAME.png;
#   3. purges the packages and checks nothing of theirs is left behind.
# Usage: scripts/debian_check.sh [DEB...]  (tessaly_*.deb is installed)   (as root; with no DEB it only
# prepares the cached system). Needs debootstrap, and convert (imagemagick)
# for the screenshot; reaches Debian's mirror.
set -euo pipefail
cd "$(dirname "$0")/.."

mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache=$PWD/.cache/debian-check
base=$cache/bookworm-minbase.tar
mkdir -p "$cache/archives"

if [[ $(id -u) -ne 0 ]]; then
  echo "debian_check: debootstrap and chroot need root" >&2
  exit 1
fi
for tool in debootstrap convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "debian_check: $tool is missing (apt-get install debootstrap imagemagick)" >&2
    exit 1
  fi
done

# A folder that is removed only once nothing is mounted inside it: a mount
# left in place would let rm reach the host's own files.
roots=()
release_root() {
  local root=$1 mount
  while read -r mount; do
    umount -l "$mount" || true
  done < <(findmnt -rn -o TARGET | grep -F "$root/" | sort -r)
  if findmnt -rn -o TARGET | grep -qF "$root/"; then
    echo "debian_check: $root still has mounts; left in place" >&2
    return
  fi
  rm -rf --one-file-system "$root"
}
cleanup() {
  local root
  for root in "${roots[@]}"; do release_root "$root"; done
}
trap cleanup EXIT

if [[ ! -f $base ]]; then
  started=$SECONDS
  root=$(mktemp -d "$cache/bootstrap.XXXXXX")
  roots+=("$root")
  echo "debian_check: bootstrapping Debian 12 into $root (once; a few minutes)"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 20 "$cache/debootstrap.log"; exit 1; }
  tar -C "$root" -cf "$base.part" . && mv "$base.part" "$base"
  echo "debian_check: base system cached in $base ($((SECONDS - started)) s)"
fi
(($#)) || exit 0

debs=()
for deb in "$@"; do
  [[ -f $deb ]] || { echo "debian_check: no such package: $deb" >&2; exit 1; }
  debs+=("$(realpath "$deb")")
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs a command inside the system at $root.
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

# check NAME APT_OPTION...: one fresh system, the packages installed with the
# given options, the window started and photographed.
check() {
  local name=$1
  shift
  local started=$SECONDS
  root=$(mktemp -d "$cache/root.XXXXXX")
  roots+=("$root")
  tar -C "$root" -xf "$base"
  mount -t proc proc "$root/proc"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # The packages apt fetched last time, so a second run downloads little.
  cp "$cache"/archives/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
  mkdir -p "$root/tmp/debs"
  cp "${debs[@]}" "$root/tmp/debs/"
  local before=$root/tmp/files-before
  in_root find / -xdev -path /proc -prune -o -path /tmp -prune -o -path /var -prune -o -print |
    sort >"$before"

  echo "== $name: apt-get install $* ./tessaly_*.deb"
  in_root apt-get update -qq >/dev/null
  local log=$cache/$name-install.log
  local main
  main=/tmp/debs/$(basename "$(printf '%s\n' "${debs[@]}" | grep '/tessaly_[^/]*\.deb$' | head -n 1)")
  if ! in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "$@" "$main" >"$log" 2>&1; then
    tail -n 20 "$log"
    fail "$name: apt-get could not install the package"
    return
  fi
  echo "$name: $(grep -Eo '[0-9]+ newly installed' "$log" | head -n 1 || echo '? newly installed') packages"
  # The tools of this check only: Xvfb to show the window on, fontconfig's
  # fc-match and fc-list. They bring no font of their own but DejaVu.
  in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    xvfb xauth fontconfig >>"$log" 2>&1 || { tail -n 20 "$log"; fail "$name: no Xvfb"; return; }
  cp -n "$root"/var/cache/apt/archives/*.deb "$cache/archives/" 2>/dev/null || true

  # The font a sans-serif Chinese text gets must cover Chinese; fc-match
  # :lang=zh alone ranks the default family (DejaVu) first.
  local chinese
  chinese=$(in_root fc-match -f '%{family} (%{file})' 'sans-serif:lang=zh-cn')
  echo "$name: fc-match sans-serif:lang=zh-cn -> $chinese; fc-list :lang=zh: $(in_root fc-list :lang=zh family | sort -u | tr '\n' ';')"
  in_root fc-match -f '%{lang}' 'sans-serif:lang=zh-cn' | tr '|' '\n' | grep -qx 'zh-cn' ||
    fail "$name: no font covers Chinese: the window shows boxes"

  # The window on Xvfb, its screen written as an xwd file by Xvfb itself;
  # the window stays up a few seconds and is then photographed.
  mkdir -p "$root/tmp/screen"
  in_root sh -c 'Xvfb :97 -screen 0 1024x768x24 -fbdir /tmp/screen -nolisten tcp >/tmp/xvfb.log 2>&1 &
    xvfb=$!
    for i in $(seq 50); do [ -e /tmp/.X11-unix/X97 ] && break; sleep 0.1; done
    mkdir -m 700 -p /tmp/runtime
    DISPLAY=:97 XDG_RUNTIME_DIR=/tmp/runtime timeout 8 tessaly >/tmp/window.log 2>&1 &
    window=$!
    sleep 6
    cp /tmp/screen/Xvfb_screen0 /tmp/screen/shot.xwd
    wait $window; status=$?
    kill $xvfb; wait $xvfb
    exit $status' || {
    local status=$?
    # 124: the time-out ended the window, which is what should happen.
    [[ $status -eq 124 ]] || { cat "$root/tmp/window.log"; fail "$name: the window ended with status $status"; }
  }
  if convert "xwd:$root/tmp/screen/shot.xwd" "$cache/$name.png" 2>/dev/null; then
    echo "$name: screenshot $cache/$name.png"
  else
    fail "$name: no screenshot"
  fi
  [[ ! -s $root/tmp/window.log ]] || { echo "$name: the window said:"; cat "$root/tmp/window.log"; }

  # Purged, the packages leave nothing of theirs behind.
  in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y --autoremove tessaly \
    xvfb xauth fontconfig >>"$log" 2>&1 || fail "$name: purge failed"
  local after=$root/tmp/files-after
  in_root find / -xdev -path /proc -prune -o -path /tmp -prune -o -path /var -prune -o -print |
    sort >"$after"
  local left
  left=$(comm -13 "$before" "$after" | grep -Ei 'tessaly' || true)
  [[ -z $left ]] || fail "$name: left behind after purge: $left"
  echo "$name: done in $((SECONDS - started)) s"
}

check recommends
check no-recommends --no-install-recommends

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "debian checks passed"
