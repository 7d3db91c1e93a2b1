#!/bin/sh
# All set-up on a fresh Debian 12 machine, then every test, headless.
# --sanitize: the same in the ASan + UBSan build (build-sanitize/), each fuzz target included
# for a few seconds. Further arguments go to ctest.
set -eu
cd "$(dirname "$0")"
preset=default
if [ "${1:-}" = "--sanitize" ]; then
  preset=sanitize
  shift
fi
scripts/setup.sh "$preset"
ctest --preset "$preset" -j2 "$@"
