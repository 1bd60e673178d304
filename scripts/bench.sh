#!/usr/bin/env bash
# Installs what is missing, builds, and runs every benchmark; each prints its
# ratios against a baseline measured in the same run, with the target beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
# The benchmarks' temporary files and Qt's runtime folder, removed at the end.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="$scratch/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
QT_QPA_PLATFORM=offscreen cmake --build build --target bench
