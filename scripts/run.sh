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
port_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
# Something else on the port would answer in the demo service's place.
if port_answers; then
  echo "Port $port on 127.0.0.1 is already in use, so the demo service cannot listen there."
  echo "Stop what listens there, or pick another port:   TESSALY_DEMO_PORT=8766 bash scripts/run.sh"
  exit 1
fi
build/demo/tessaly_demo_service --port "$port" &
demo=$!
trap 'kill "$demo" 2>/dev/null || true' EXIT
# The window starts only once the demo service runs and answers (5 s at most).
for ((tries = 0; tries < 50; tries++)); do
  if ! kill -0 "$demo" 2>/dev/null; then
    echo "The demo service stopped before it answered on 127.0.0.1:$port (see its message above)."
    exit 1
  fi
  port_answers && break
  sleep 0.1
done
if ! port_answers || ! kill -0 "$demo" 2>/dev/null; then
  echo "The demo service did not answer on 127.0.0.1:$port within 5 seconds."
  exit 1
fi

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
