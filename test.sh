#!/bin/sh
# All set-up on a fresh Debian 12 machine, then every test, headless; then every test program
# once more whole, its tests in a shuffled order, so that a test leaning on an earlier one shows.
# --sanitize: the same in the ASan + UBSan build (build-sanitize/), each fuzz target included
# for a few seconds. Further arguments go to ctest.
# METER_SHUFFLE_SEED: the shuffled pass's seed (default 7); a failure there repeats with
#   build/<program> --gtest_shuffle --gtest_random_seed=<seed>
set -eu
cd "$(dirname "$0")"
preset=default
build=build
if [ "${1:-}" = "--sanitize" ]; then
  preset=sanitize
  build=build-sanitize
  shift
fi
scripts/setup.sh "$preset"
ctest --preset "$preset" -j2 "$@"

seed=${METER_SHUFFLE_SEED:-7}
echo "Shuffled pass, seed $seed"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export QT_QPA_PLATFORM=offscreen SEED="$seed" BUILD="$build" LOGS="$logs"
# Two programs at a time, as ctest runs; each from the build folder, where ctest runs it.
if ! for f in tests/*_test.cpp; do basename "$f" .cpp; done | xargs -P2 -I{} sh -c '
  if (cd "$BUILD" && "./{}" --gtest_shuffle --gtest_random_seed="$SEED" >"$LOGS/{}.log" 2>&1); then
    echo "  passed {}"
  else
    echo "  FAILED {} (seed $SEED)"; tail -n 60 "$LOGS/{}.log"; exit 1
  fi'; then
  echo "Shuffled pass failed, seed $seed"
  exit 1
fi
