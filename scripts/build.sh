#!/usr/bin/env bash
# Installs what is missing (the tests' packages too), then configures and
# builds Tessaly into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --for-tests
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
