#!/usr/bin/env bash
# What the idle Linux clock costs, beside programs that do the same job, all measured at
# the same time in one run, each on a desktop of its own (a display, openbox and a bus;
# timings on a shared machine are noisy, the ratios within one run are what counts):
#   - CPU time (of all threads, to the nanosecond: /proc/PID/task/*/schedstat) and
#     wake-ups a second (voluntary context switches of all its threads) beside
#     `xclock -update 1`;
#   - private memory (Private_* of /proc/PID/smaps_rollup, and of it Private_Dirty)
#     beside bench/qt_minimal_tray.cpp, a minimal Qt 6 tray program that repaints a
#     123 x 117 window each second, built here with one g++ line;
# in three phases: shown, covered (bench/cover.py maps a window over the whole screen)
# and hidden (minimised: the clock goes to its tray, the peers are iconified). The clock
# and the minimal program run twice, once with a panel owning the status-notifier
# watcher and once with trayer, an XEmbed tray: the two trays wake a program differently.
#   bench/idle-linux.sh [seconds a phase]      (VELMORA_LINUX_EXE=... to skip the build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}

scripts/setup.sh linux-test >/dev/null
# shellcheck source=bench/lib/side-by-side.sh
. bench/lib/side-by-side.sh
bench_linux_exe idle-linux
# Pages of a program written moments ago are still dirty in the page cache, and smaps
# counts them as the process's own dirty memory; write them out first.
sync "$exe"

state=$root/build/idle-linux
mkdir -p "$state"
minimal=$state/qt_minimal_tray
# shellcheck disable=SC2046  # pkg-config's flags are words
g++ -std=c++20 -O2 -fPIC bench/qt_minimal_tray.cpp -o "$minimal" \
  $(pkg-config --cflags --libs Qt6Widgets)
sync "$minimal"

trap 'bench_stop_all' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# label, tray, window, command
programs=(
  "velmora-sni sni 123x117 $exe"
  "velmora-xembed xembed 123x117 $exe"
  "xclock none class:xclock xclock -update 1"
  "minimal-sni sni 123x117 $minimal"
  "minimal-xembed xembed 123x117 $minimal"
)
labels=()
for p in "${programs[@]}"; do
  read -r label tray window cmd <<<"$p"
  # shellcheck disable=SC2086  # the command's words
  bench_run "$state/$label" bench_linux_runner "$tray" "$window" $cmd
  labels+=("$label")
done
pairs=()
for label in "${labels[@]}"; do
  bench_ready "$state/$label" 90 || { echo "idle-linux: $label did not show" >&2; exit 1; }
  pairs+=("$label=$(bench_get "$state/$label" PID)")
done
pids=("${pairs[@]#*=}")
figures=$state/figures
: >"$figures"

echo "idle-linux: $seconds s a phase, the ${#labels[@]} programs at the same time ..."
bench_settle 30 "${pids[@]}"
bench_phase "$figures" shown "$seconds" "${pairs[@]}"

bench_cover "${labels[@]/#/$state/}"
bench_settle 30 "${pids[@]}"
bench_phase "$figures" covered "$seconds" "${pairs[@]}"
bench_uncover

for label in "${labels[@]}"; do
  bench_on "$state/$label" xdotool windowminimize "$(bench_get "$state/$label" WINDOW)"
done
for label in "${labels[@]}"; do
  for _ in $(seq 50); do bench_shows "$state/$label" || break; sleep 0.1; done
  bench_shows "$state/$label" && echo "  ($label still shows after minimising)" >&2
done
bench_settle 30 "${pids[@]}"
bench_phase "$figures" hidden "$seconds" "${pairs[@]}"

# One table a phase: each figure, then its ratio to its peer's (CPU and wake-ups against
# xclock's, private memory against the minimal Qt program's with the same tray).
awk '
  { cpu[$1, $2] = $3; wake[$1, $2] = $4; mem[$1, $2] = $5; dirty[$1, $2] = $6
    if (!($1 in seen)) { seen[$1] = 1; phases[++np] = $1 }
    if (!($2 in named)) { named[$2] = 1; progs[++nl] = $2 } }
  function r(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "n/a" }
  END {
    for (i = 1; i <= np; i++) {
      p = phases[i]
      printf "\n%s:\n%-16s %9s %11s %11s %11s   %s\n", p, "program", "CPU %", "wake-ups/s", "private kB",
        "of it dirty", "ratios (CPU, wake-ups to xclock; memory to the minimal Qt program, same tray)"
      for (j = 1; j <= nl; j++) {
        l = progs[j]; note = ""
        if (l ~ /^velmora/) {
          peer = l; sub(/^velmora/, "minimal", peer)
          note = sprintf("CPU %s x, wake-ups %s x, memory %s x, dirty %s x", r(cpu[p, l], cpu[p, "xclock"]),
            r(wake[p, l], wake[p, "xclock"]), r(mem[p, l], mem[p, peer]), r(dirty[p, l], dirty[p, peer]))
        } else if (l ~ /^minimal/) {
          note = sprintf("CPU %s x, wake-ups %s x", r(cpu[p, l], cpu[p, "xclock"]),
            r(wake[p, l], wake[p, "xclock"]))
        }
        printf "%-16s %9.4f %11.2f %11d %11d   %s\n", l, cpu[p, l], wake[p, l], mem[p, l], dirty[p, l], note
      }
    }
  }' "$figures"
