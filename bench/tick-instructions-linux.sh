#!/usr/bin/env bash
# Instructions a tick of the shown Linux clock costs, under callgrind, beside
# `xclock -update 1` measured at the same time, each on a desktop of its own (a display,
# openbox, a bus; the clock with a panel for its tray). Once both have settled, their
# counters are zeroed, then dumped after the measured seconds: the instructions of all
# their threads over that time divided by the seconds (one tick each). Also the share
# of the functions that cost most themselves, for the clock. A benchmark, not a test: it
# prints figures and judges nothing.
#
#   bench/tick-instructions-linux.sh [seconds]       (20 by default)
#   VELMORA_LINUX_EXE=other/velmora bench/tick-instructions-linux.sh   # another build
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-20}

scripts/setup.sh linux-test >/dev/null
# shellcheck source=bench/lib/side-by-side.sh
. bench/lib/side-by-side.sh
bench_linux_exe tick-instructions-linux

state=$root/build/bench-linux/instructions-$$
trap 'bench_stop_all; rm -rf "$state"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

callgrind() {
  echo valgrind --tool=callgrind --callgrind-out-file="$state/$1.out" --dump-instr=no
}
# shellcheck disable=SC2046  # the command's words
bench_run "$state/velmora" bench_linux_runner sni 123x117 $(callgrind velmora) "$exe"
# shellcheck disable=SC2046
bench_run "$state/xclock" bench_linux_runner none class:xclock $(callgrind xclock) \
  xclock -update 1
for p in velmora xclock; do
  bench_ready "$state/$p" 180 || { echo "tick-instructions-linux: $p did not show" >&2; exit 1; }
done
# Past the start: the first paints, the tray's first exchange, the picture read.
sleep 10
pids=()
for p in velmora xclock; do
  # valgrind runs the program in its own process: the runner's id is the program's.
  pid=$(bench_get "$state/$p" PID)
  pids+=("$pid")
  callgrind_control -z "$pid" >/dev/null
done
echo "tick-instructions-linux: measuring $seconds s under callgrind ..."
sleep "$seconds"
for pid in "${pids[@]}"; do callgrind_control -d "$pid" >/dev/null; done
for p in velmora xclock; do
  total=0
  for f in "$state/$p".out.*; do
    [ -s "$f" ] || continue
    ir=$(sed -n 's/^summary: //p' "$f" | awk '{print $1}')
    [ -n "$ir" ] && total=$((total + ir))
  done
  printf '%-8s %8.0f k instructions a tick\n' "$p" "$(echo "$total / $seconds / 1000" | bc -l)"
done
# The clock's last dump: the functions that cost most themselves.
last=$(ls -t "$state/velmora".out.* | head -1)
callgrind_annotate "$last" 2>/dev/null | sed -n "/^Ir/,\$p" | sed -n 3,12p
