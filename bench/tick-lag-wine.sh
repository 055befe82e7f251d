#!/usr/bin/env bash
# How late the face on screen changes after each second boundary under Wine: the test
# driver samples the screen over the running clock's face as fast as it can and prints
# the median and 90th percentile lag and the seconds skipped or shown twice. A
# benchmark, not a test: it prints figures and judges nothing.
#
#   bench/tick-lag-wine.sh              # 30 s
#   TICK_LAG_SECONDS=60 bench/tick-lag-wine.sh
#   VELMORA_EXE=other/velmora.exe bench/tick-lag-wine.sh   # another build of the clock
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${TICK_LAG_SECONDS:-30}

scripts/setup.sh windows >/dev/null
cmake --preset windows >/dev/null && cmake --build --preset windows -j2 >/dev/null
exe=$(realpath "${VELMORA_EXE:-build/windows/platform/win32/velmora.exe}")
driver=$(realpath build/windows/tests/wine/velmora_driver.exe)

state=$PWD/build/bench-wine/lag-$$
mkdir -p "$state/work"
cp resources/aquarius.bmp "$state/work/"
# shellcheck source=scripts/lib/wine-env.sh
. scripts/lib/wine-env.sh
wine_env_start "$state"
trap 'wine_env_stop; rm -rf "$state"' EXIT

wine "$driver" ticklag "$exe" "$state/work" "$seconds" 2>/dev/null | tr -d '\r' | grep -v '^PASS '
