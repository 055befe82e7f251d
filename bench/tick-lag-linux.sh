#!/usr/bin/env bash
# How late the Linux clock's face changes after each second boundary as the X server
# sees it, and whether a second is skipped or shown twice (bench/tick_lag.py), beside
# `xclock -update 1` measured at the same time. Each runs on a desktop of its own (a
# display, openbox, a bus; the clock with a panel for its tray). A benchmark, not a
# test: it prints figures and judges nothing.
#
#   bench/tick-lag-linux.sh                 # 30 s
#   TICK_LAG_SECONDS=60 bench/tick-lag-linux.sh
#   VELMORA_LINUX_EXE=other/velmora bench/tick-lag-linux.sh   # another build of the clock
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${TICK_LAG_SECONDS:-30}

scripts/setup.sh linux-test >/dev/null
# shellcheck source=bench/lib/side-by-side.sh
. bench/lib/side-by-side.sh
bench_linux_exe tick-lag-linux

state=$root/build/bench-linux/lag-$$
trap 'bench_stop_all; rm -rf "$state"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

bench_run "$state/velmora" bench_linux_runner sni 123x117 "$exe"
bench_run "$state/xclock" bench_linux_runner none class:xclock xclock -update 1
for p in velmora xclock; do
  bench_ready "$state/$p" 60 || { echo "tick-lag-linux: $p did not show" >&2; exit 1; }
done
echo "tick-lag-linux: measuring $seconds s, each on a display of its own ..."
/usr/bin/python3 bench/tick_lag.py "$seconds" \
  velmora "$(bench_get "$state/velmora" DISPLAY)" "$(bench_get "$state/velmora" WINDOW)" \
  "xclock -update 1" "$(bench_get "$state/xclock" DISPLAY)" "$(bench_get "$state/xclock" WINDOW)" ||
  true
