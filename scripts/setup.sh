#!/bin/sh
# Installs the Debian 12 packages the build, tests and demo need (only those missing), then
# builds the given CMake preset: "default" (build/) or "sanitize" (build-sanitize/, clang).
# Targets named after the preset are built alone, in one line: the build's output shows only
# when it fails (the demo's start).
set -eu
cd "$(dirname "$0")/.."
preset=${1:-default}
[ $# -gt 0 ] && shift

PACKAGES="cmake g++ make lld pkg-config libgtest-dev qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-serialport-dev libgl-dev
 libxlsxwriter-dev zlib1g-dev libmodbus-dev socat fonts-noto-cjk qt6-translations-l10n python3-openpyxl xvfb xauth"
# lld links the programs in a third of the time the default linker takes (every test is one).
# The sanitizer build and the fuzz targets: clang with its sanitizer and libFuzzer runtimes.
[ "$preset" = sanitize ] && PACKAGES="$PACKAGES clang libclang-rt-14-dev"
# One look at dpkg's database for all of them: each look reads it whole.
installed=" $(dpkg-query -W -f='${Package} ${Status}\n' $PACKAGES 2>/dev/null | sed -n 's/ install ok installed$//p' | tr '\n' ' ')"
missing=""
for p in $PACKAGES; do
  case "$installed" in *" $p "*) ;; *) missing="$missing $p" ;; esac
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

build() {
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j"$(nproc)" "$@"
}
if [ $# -eq 0 ]; then
  build
else
  echo "Building $* (preset $preset)"
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  build --target "$@" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
