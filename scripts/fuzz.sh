#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while from its
# seed corpus in fuzz/corpus (default 8 seconds; give another number to run
# longer). A crash stops the run with the input that caused it in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-8}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_FUZZ=ON \
  -DTESSALY_BUILD_UI=OFF -DTESSALY_BUILD_TESTS=OFF -DTESSALY_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
for seeds in fuzz/corpus/*/; do
  target=$(basename "$seeds")
  mkdir -p "$work/$target"
  echo "fuzz: $target for ${seconds}s"
  # New inputs go to the scratch folder; the committed seeds stay as they are.
  (cd build-fuzz && ASAN_OPTIONS=detect_leaks=1 "fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=0 "$work/$target" "../$seeds" 2>"$work/$target.log") || {
    tail -n 60 "$work/$target.log"
    echo "fuzz: $target failed; the input is in build-fuzz/"
    exit 1
  }
  passed=$((passed + 1))
done
echo "fuzz: ${passed} passed, 0 failed"
