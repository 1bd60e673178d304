#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tool.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
echo "Tessaly is built: the text toolkit and the download-page rules."
echo "The window comes with a later change; run 'bash scripts/test.sh' to exercise what exists."
