#!/bin/sh
# All set-up on a fresh Debian 12 machine, then every test, headless.
set -eu
cd "$(dirname "$0")"
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
cd build && ctest --output-on-failure -j2 "$@"
