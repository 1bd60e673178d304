#!/usr/bin/env bash
# The demo service's command line: --help, port values that are not a whole
# number from 0 to 65535, and unknown options. A mistake must end the program
# at once with one line on stderr and status 2, never start it on some other
# port. Usage: demo_service_command_line_test.sh PATH_TO_DEMO_SERVICE
set -uo pipefail
service=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-demo-cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs the service with the given arguments for 3 s at most; a service that
# started listening is ended by the time-out (status 124).
run() {
  timeout 3 "$service" "$@" >"$work/out" 2>"$work/err"
}

run --help
status=$?
[[ $status -eq 0 ]] || fail "--help: status $status, expected 0"
grep -q '^Usage: tessaly-demo-service' "$work/out" || fail "--help: no usage on stdout"
grep -q -- '--port' "$work/out" || fail "--help: the usage does not name --port"
run --version
status=$?
[[ $status -eq 0 ]] || fail "--version: status $status, expected 0"
grep -Eq '^tessaly-demo-service [0-9]+\.[0-9]+' "$work/out" || fail "--version printed '$(cat "$work/out")'"

# name | arguments (separated by '|' fields after the name)
usage_errors=(
  "letters|--port|abc"
  "empty value|--port|"
  "above 65535|--port|70000"
  "just above 65535|--port|65536"
  "negative|--port|-1"
  "digits then letters|--port|12x"
  "plus sign|--port|+80"
  "leading blank|--port| 80"
  "many digits|--port|99999999999999999999"
  "letters after =|--port=abc"
  "nothing after =|--port="
  "missing value|--port"
  "unknown option|--verbose"
  "stray argument|8765"
  "unknown option after a good port|--port|0|--bogus"
  "delay in letters|--delay-ms|soon"
  "negative delay|--delay-ms|-5"
  "delay above a minute|--delay-ms=60001"
  "missing delay|--port|0|--delay-ms"
)
for row in "${usage_errors[@]}"; do
  IFS='|' read -r -a fields <<<"$row"
  name=${fields[0]}
  args=("${fields[@]:1}")
  # read drops a trailing empty field: "--port|" means an empty value.
  [[ $row == *'|' ]] && args+=("")
  run "${args[@]}"
  status=$?
  if [[ $status -ne 2 ]]; then
    fail "$name (${args[*]}): status $status, expected 2 (124: it started instead)"
    continue
  fi
  lines=$(wc -l <"$work/err")
  [[ $lines -eq 1 ]] || fail "$name (${args[*]}): $lines lines on stderr, expected one"
  [[ ! -s $work/out ]] || fail "$name (${args[*]}): printed on stdout: $(head -c 200 "$work/out")"
done

# Good values still start it: port 0 takes a free port, in both spellings,
# with or without a delay.
for args in "--port 0" "--port=0" "--port 0 --delay-ms 50"; do
  # A file of its own: the background start would truncate a shared one only
  # after the loop below had read the previous run's port from it.
  out="$work/started ${args}"
  # shellcheck disable=SC2086 # the words are the arguments
  "$service" $args >"$out" 2>"$work/err" &
  pid=$!
  listening=
  for ((tries = 0; tries < 100; tries++)); do
    listening=$(sed -n 's|^demo service: listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$out" 2>/dev/null)
    [[ -n $listening ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [[ -z $listening || $listening -eq 0 ]]; then
    fail "$args: did not start listening on a free port ($(cat "$work/err"))"
  elif ! (exec 3<>"/dev/tcp/127.0.0.1/$listening") 2>/dev/null; then
    fail "$args: says port $listening but nothing answers there"
  fi
  kill "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  [[ $status -eq 0 ]] || fail "$args: status $status after SIGTERM, expected 0"
done

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "demo service command line checks passed"
