#!/bin/sh
# Runs one program against the built-in meter simulator: ./demo.sh velmar|tessra|korvin
set -eu
cd "$(dirname "$0")"
model="${1:-velmar}"
case "$model" in
  velmar|tessra|korvin) ;;
  *) echo "usage: $0 velmar|tessra|korvin" >&2; exit 2 ;;
esac
scripts/setup.sh

run_dir="$(mktemp -d)"
link="$run_dir/meter"
port="${DEMO_TCP_PORT:-30000}"
sim_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$run_dir"
}
trap cleanup EXIT
trap 'exit 143' INT TERM

build/meter-sim "$model" --link "$link" --tcp "$port" --motion &
sim_pid=$!
i=0
while [ ! -e "$link" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
[ -e "$link" ] || { echo "simulator did not start" >&2; exit 1; }
echo "simulator: serial link $link (COM1), TCP 127.0.0.1:$port"

# In the background, so a TERM to this script reaches the program and the simulator.
METER_PORTS="$link" "build/apps/$model/${model}_modbus" &
app_pid=$!
wait "$app_pid" || true
app_pid=""
