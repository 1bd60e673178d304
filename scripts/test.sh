#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the sanitizer builds
# (AddressSanitizer with UndefinedBehaviorSanitizer over all tests,
# ThreadSanitizer over the tests that run steps and workers at once), a short
# run of every fuzz target, and last the plain build's tests.
# TESSALY_QUICK=1 runs the plain build's tests alone.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# One scratch folder for the whole run, removed at the end: the tests' own
# temporary files, tmux's sockets and Qt's runtime folder all go inside it.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch" TMUX_TMPDIR="$scratch"
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="$scratch/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

if [[ -z "${TESSALY_QUICK:-}" ]]; then
  echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_SANITIZE=address,undefined \
    -DTESSALY_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build build-asan -j "$(nproc)"
  (cd build-asan && UBSAN_OPTIONS=print_stacktrace=1 TESSALY_TEST_TIME_SCALE=3 \
    ctest --output-on-failure -j "$(nproc)")

  echo "== ThreadSanitizer"
  concurrent=(web_tests workflow_tests ui_tests fault_tests handoff_tests cli_tests)
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_SANITIZE=thread \
    -DTESSALY_BUILD_BENCHMARKS=OFF >/dev/null
  # cli_tests runs this build's tessaly-cli (its path is compiled in), so the
  # command line's own threads are watched too; it finds its catalogue beside it.
  cmake --build build-tsan -j "$(nproc)" --target "${concurrent[@]}" tessaly-cli tessaly_messages tsan_canary
  # die_after_fork=0: the window's tests start xdg-open stand-ins through
  # QProcess, whose forked child ThreadSanitizer would end before it execs.
  tsan_options="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/tests/tsan.supp"
  # Each canary races on purpose: in a Qt timer callback, and in a buffer a
  # worker posts to the window's thread unmarked. If ThreadSanitizer stays
  # silent on either, the suppressions hide the window's code too.
  for canary_mode in "" posted-buffer; do
    if canary=$(TSAN_OPTIONS="$tsan_options" build-tsan/tests/tsan_canary $canary_mode 2>&1) ||
      ! grep -q "WARNING: ThreadSanitizer: data race" <<<"$canary"; then
      echo "$canary"
      echo "ThreadSanitizer did not report the canary's race (${canary_mode:-timer}): tests/tsan.supp hides our own code."
      exit 1
    fi
  done
  # Reports go to files as well as stopping the run: a child (tessaly-cli)
  # whose report a test's own checks would not notice still fails it here.
  tsan_logs="$scratch/tsan"
  mkdir -p "$tsan_logs"
  for suite in "${concurrent[@]}"; do
    # glib's slice allocator hands cached blocks between threads unseen.
    G_SLICE=always-malloc TSAN_OPTIONS="$tsan_options log_path=$tsan_logs/$suite" \
      TESSALY_TEST_TIME_SCALE=5 "build-tsan/tests/$suite" --gtest_brief=1 || {
      cat "$tsan_logs"/* 2>/dev/null || true
      exit 1
    }
    if compgen -G "$tsan_logs/*" >/dev/null; then
      cat "$tsan_logs"/*
      echo "ThreadSanitizer reported in $suite or a program it ran."
      exit 1
    fi
  done

  echo "== Fuzz targets"
  bash scripts/fuzz.sh 8
fi

echo "== Tests"
cd build
ctest --output-on-failure -j "$(nproc)"
