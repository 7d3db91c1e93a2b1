#!/bin/sh
# Runs one program against the built-in meter simulator: ./demo.sh velmar|tessra|korvin
# DEMO_TCP_PORT: the simulator's TCP port on 127.0.0.1 (default 30000).
set -eu
cd "$(dirname "$0")"
model="${1:-velmar}"
case "$model" in
  velmar|tessra|korvin) ;;
  *) echo "usage: $0 velmar|tessra|korvin" >&2; exit 2 ;;
esac
port="${DEMO_TCP_PORT:-30000}"

run_dir="$(mktemp -d)"
link="$run_dir/meter"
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

# Only what runs here: the program and the simulator; ./test.sh builds the rest. make takes
# seconds on a busy machine to find nothing to do, so a start with nothing in the tree changed
# since this demo's last build runs what that build made (the tree's own folder left out: it
# changes when build/ is made).
app="build/apps/$model/${model}_modbus"
stamp="build/.demo-$model"
if [ -x "$app" ] && [ -x build/meter-sim ] && [ -e "$stamp" ] &&
  [ -z "$(find . -mindepth 1 \( -path './build*' -o -path ./.git \) -prune -o -newer "$stamp" -print -quit)" ]; then
  echo "Built: $app, build/meter-sim"
else
  touch "$run_dir/build-start"
  scripts/setup.sh default "${model}_modbus" meter-sim
  touch -r "$run_dir/build-start" "$stamp"
fi

build/meter-sim "$model" --link "$link" --tcp "$port" --motion >"$run_dir/sim.out" 2>"$run_dir/sim.err" &
sim_pid=$!
# Started once it has named its TCP port; a start that fails ends with "meter-sim: " and why.
i=0
until grep -q '^tcp ' "$run_dir/sim.out"; do
  if grep -q '^meter-sim: ' "$run_dir/sim.err"; then
    echo "simulator did not start: $(sed 's/^meter-sim: //' "$run_dir/sim.err")" >&2
    if grep -q 'Address already in use' "$run_dir/sim.err"; then
      echo "The TCP port $port is taken: choose another with DEMO_TCP_PORT, e.g. DEMO_TCP_PORT=30001 $0 $model" >&2
    fi
    exit 1
  fi
  if [ $i -ge 200 ]; then
    echo "simulator did not start within 20 s" >&2
    cat "$run_dir/sim.err" >&2
    exit 1
  fi
  sleep 0.1
  i=$((i + 1))
done
echo "simulator: serial link $link (COM1), TCP 127.0.0.1:$port"

# In the background, so a TERM to this script reaches the program and the simulator.
METER_PORTS="$link" "$app" &
app_pid=$!
wait "$app_pid" || true
app_pid=""
