#!/usr/bin/env bash
# Runs a test program on a session bus of its own with a keyring on it: a
# gnome-keyring-daemon whose login keyring is made and unlocked with an empty
# password (an empty line: with no line at all it makes no keyring, and the
# first store waits on a prompt), in a data folder of its own. Exit 77
# (skipped) without the tools.
set -euo pipefail
for tool in dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" HOME="$scratch/home"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
export TESSALY_TEST_KEYRING=1
exec dbus-run-session -- bash -c '
  printf "\n" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' keyring-session "$@"
