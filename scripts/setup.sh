#!/bin/sh
# Installs the Debian 12 packages the build, tests and demo need (only those missing), then builds.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="cmake g++ make pkg-config libgtest-dev qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-serialport-dev libgl-dev
 libxlsxwriter-dev zlib1g-dev libmodbus-dev socat fonts-noto-cjk python3-openpyxl xvfb xauth"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)"
