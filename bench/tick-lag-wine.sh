#!/usr/bin/env bash
# How late the clock's face changes under Wine after each second boundary as the X
# server sees it, and whether a second is skipped or shown twice (bench/tick_lag.py,
# the measure bench/tick-lag-linux.sh uses), beside `xclock -update 1` measured at the
# same time. The clock runs on a display and prefix of its own, xclock on another
# display. A benchmark, not a test: it prints figures and judges nothing.
#
#   bench/tick-lag-wine.sh              # 30 s
#   TICK_LAG_SECONDS=60 bench/tick-lag-wine.sh
#   VELMORA_EXE=other/velmora.exe bench/tick-lag-wine.sh   # another build of the clock
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${TICK_LAG_SECONDS:-30}

scripts/setup.sh windows >/dev/null
# shellcheck source=bench/lib/build.sh
. bench/lib/build.sh
[ -n "${VELMORA_EXE:-}" ] || bench_build windows velmora
exe=$(realpath "${VELMORA_EXE:-build/windows/platform/win32/velmora.exe}")

state=$PWD/build/bench-wine/lag-$$
# shellcheck source=bench/lib/side-by-side.sh
. bench/lib/side-by-side.sh
trap 'bench_stop_all; rm -rf "$state"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

bench_run "$state/velmora" bench_wine_runner "$exe"
bench_run "$state/xclock" bench_linux_runner none class:xclock xclock -update 1
for p in velmora xclock; do
  bench_ready "$state/$p" 180 || { echo "tick-lag-wine: $p did not show" >&2; exit 1; }
done
echo "tick-lag-wine: measuring $seconds s, each on a display of its own ..."
/usr/bin/python3 bench/tick_lag.py "$seconds" \
  velmora.exe "$(bench_get "$state/velmora" DISPLAY)" "$(bench_get "$state/velmora" WINDOW)" \
  "xclock -update 1" "$(bench_get "$state/xclock" DISPLAY)" "$(bench_get "$state/xclock" WINDOW)" ||
  true
