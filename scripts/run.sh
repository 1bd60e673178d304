#!/usr/bin/env bash
# Installs what is missing, builds, and opens Tessaly against the local demo
# service on 127.0.0.1, which stops when the window closes.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "Tessaly is built, but there is no display to show its window on (DISPLAY is not set)."
  echo "Run it on a virtual display instead:   xvfb-run -a bash scripts/run.sh"
  exit 1
fi

port=${TESSALY_DEMO_PORT:-8765}
build/demo/tessaly_demo_service --port "$port" &
demo=$!
trap 'kill "$demo" 2>/dev/null || true' EXIT

export TESSALY_SERVICE_HOST="127.0.0.1:$port"
export TESSALY_HOME_PAGE="http://127.0.0.1:$port/tessaly"
export TESSALY_SPONSOR_PAGE="http://127.0.0.1:$port/sponsor"
# Qt wants a private runtime folder; root's session often has none.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi

echo "Paste http://127.0.0.1:$port/file/1001 (or /file/1002, /file/1003) into the address box and click 获取验证码."
build/app/tessaly
