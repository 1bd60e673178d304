#!/usr/bin/env bash
# Installs what running needs, builds the window, tessaly-cli, its captcha
# dialog and the demo service (in build-run/, no tests or benchmarks), and
# opens Tessaly against the local demo service and a loopback aria2 daemon;
# both stop when the window closes. Meanwhile tessaly-cli can be tried against
# the same service from another terminal: the script says how.
set -euo pipefail
cd "$(dirname "$0")/.."

# Checked before anything is built: without a display the window cannot show.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "There is no display to show Tessaly's window on (DISPLAY is not set)."
  echo "Run it on a virtual one instead:   xvfb-run -a bash scripts/run.sh"
  exit 1
fi

bash scripts/setup.sh
build="build-run"
# Configured once; later builds re-run CMake by themselves when a CMakeLists
# changes. Release: without debug information the build takes a quarter less.
# A folder configured before the command line was built here is configured again.
if [[ ! -f $build/build.ninja ]] || grep -q '^TESSALY_BUILD_CLI:BOOL=OFF' "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALY_BUILD_TESTS=OFF \
    -DTESSALY_BUILD_BENCHMARKS=OFF -DTESSALY_BUILD_CLI=ON >/dev/null
fi
# Everything the folder is configured for: the programs, their catalogue and
# manual pages, so that `cmake --install` has all it installs.
cmake --build "$build" -j "$(nproc)"

port=${TESSALY_DEMO_PORT:-8765}
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# Something else on the port would answer in the demo service's place.
if answers "$port"; then
  echo "Port $port on 127.0.0.1 is already in use, so the demo service cannot listen there."
  echo "Stop what listens there, or pick another port:   TESSALY_DEMO_PORT=8766 bash scripts/run.sh"
  exit 1
fi

# Everything this run writes stays inside the build folder; the trap stops
# both services by their process ids and removes the private files.
state="$PWD/$build/run"
downloads="$PWD/$build/downloads"
rm -rf "$state"
mkdir -p "$downloads"
(umask 077 && mkdir -p "$state/runtime")
demo=
aria2=
window=
stop_services() {
  local pid
  for pid in $window $demo $aria2; do kill "$pid" 2>/dev/null || true; done
  for pid in $window $demo $aria2; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$state"
}
trap stop_services EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits until the process answers on the port (5 s at most); fails when it
# stops first or stays silent.
wait_until_answering() {
  local pid=$1 port=$2 tries
  for ((tries = 0; tries < 50; tries++)); do
    kill -0 "$pid" 2>/dev/null || return 1
    answers "$port" && kill -0 "$pid" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

"$build/demo/tessaly_demo_service" --port "$port" &
demo=$!
if ! wait_until_answering "$demo" "$port"; then
  if kill -0 "$demo" 2>/dev/null; then
    echo "The demo service did not answer on 127.0.0.1:$port within 5 seconds."
  else
    echo "The demo service stopped before it answered on 127.0.0.1:$port (see its message above)."
  fi
  exit 1
fi

# The aria2 daemon gets a fresh secret each run. It goes to aria2c in a file
# only this user can read, so it shows neither here nor in the process list.
secret=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
if [[ ${#secret} -ne 32 ]]; then
  echo "Cannot read a random secret for the aria2 daemon from /dev/urandom."
  exit 1
fi
(umask 077 && printf 'rpc-secret=%s\n' "$secret" >"$state/aria2.conf")
# A free port: aria2c stops at once when the one picked is taken, so a few
# are tried.
for ((attempt = 0; attempt < 5; attempt++)); do
  rpc_port=$((20000 + RANDOM % 40000))
  answers "$rpc_port" && continue
  aria2c --conf-path="$state/aria2.conf" --enable-rpc=true --rpc-listen-all=false \
    --rpc-listen-port="$rpc_port" --dir="$downloads" --disable-ipv6=true --stop-with-process=$$ \
    --console-log-level=warn --summary-interval=0 --show-console-readout=false \
    --log="$state/aria2.log" --log-level=notice >/dev/null &
  aria2=$!
  wait_until_answering "$aria2" "$rpc_port" && break
  kill "$aria2" 2>/dev/null || true
  wait "$aria2" 2>/dev/null || true
  aria2=
done
if [[ -z "$aria2" ]]; then
  echo "The aria2 daemon did not start on a loopback port. The end of its log:"
  tail -n 5 "$state/aria2.log" 2>/dev/null || true
  exit 1
fi

export TESSALY_SERVICE_HOST="127.0.0.1:$port"
export TESSALY_HOME_PAGE="http://127.0.0.1:$port/tessaly"
export TESSALY_SPONSOR_PAGE="http://127.0.0.1:$port/sponsor"
export TESSALY_ARIA2_RPC="http://127.0.0.1:$rpc_port/jsonrpc"
export TESSALY_ARIA2_SECRET="$secret"
export TESSALY_DOWNLOAD_DIR="$downloads"
# Qt wants a private runtime folder; root's session often has none.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="$state/runtime"
fi

echo "aria2 daemon: JSON-RPC on http://127.0.0.1:$rpc_port/jsonrpc, saving into $downloads"
echo "Paste http://127.0.0.1:$port/file/1001 (or /file/1002, /file/1003) into the address box and click 获取验证码."
echo
echo "The command line, from another terminal while the window is open (each captcha in a dialog):"
echo "  export PATH=\"$PWD/$build/cli:$PWD/$build/captcha_dialog:\$PATH\" TESSALY_SERVICE_HOST=127.0.0.1:$port"
echo "  tessaly-cli --captcha-command tessaly-captcha-dialog --jobs 3 http://127.0.0.1:$port/file/100{1,2,3}"
echo "To keep tessaly, tessaly-cli and the dialog on PATH (in ~/.local/bin):   cmake --install $build --prefix ~/.local"
# The window runs in the background so that a signal to this script reaches
# the trap at once, which then closes the window too.
"$build/app/tessaly" &
window=$!
wait "$window"
