#!/usr/bin/env bash
# Installs what is missing, builds, and runs every benchmark; each prints its
# ratios against a baseline measured in the same run, with the target beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi
QT_QPA_PLATFORM=offscreen cmake --build build --target bench
