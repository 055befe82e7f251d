#!/usr/bin/env bash
# What the idle clock costs under Wine, beside `xclock -update 1` and a bare Win32
# window (bench/wine/bare_window.cpp) with no timer, with a one-second timer and with
# one that repaints the window at each tick, all measured at the same time in one run,
# each on a display of its own and each Wine program in a prefix of its own: CPU (to
# the nanosecond, /proc/PID/task/*/schedstat), wake-ups (voluntary context switches of
# the program's threads) and private memory, in three phases: shown, covered
# (bench/cover.py maps a window over the whole screen) and hidden (minimised: the
# clock goes to its tray, the others are iconified). A benchmark, not a test: it prints
# figures and judges nothing.
#
# Under this Wine every request to the wine server (fetching a message, waiting for
# the next) blocks the thread until the server answers, and each such block counts as
# a voluntary switch: a program woken once a second by a timer switches a few times per
# wake. Each prefix's wine server serves one program, and wakes about 62 times a second
# of its own whatever the program does: its figures are printed apart from the
# program's, and what it does beyond the bare window's server is the program's share.
#
#   bench/idle-wine.sh            # 60 s a phase
#   IDLE_SECONDS=20 bench/idle-wine.sh
#   VELMORA_EXE=other/velmora.exe bench/idle-wine.sh   # another build of the clock
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${IDLE_SECONDS:-60}

scripts/setup.sh windows >/dev/null
# shellcheck source=bench/lib/build.sh
. bench/lib/build.sh
[ -n "${VELMORA_EXE:-}" ] || bench_build windows velmora
exe=$(realpath "${VELMORA_EXE:-build/windows/platform/win32/velmora.exe}")
tools=$PWD/build/bench-wine
mkdir -p "$tools"
bare=$tools/bare_window.exe
minimise=$tools/minimise.exe
x86_64-w64-mingw32-g++-posix -O2 -static -mwindows bench/wine/bare_window.cpp -o "$bare"
x86_64-w64-mingw32-g++-posix -O2 -static -municode bench/wine/minimise.cpp -o "$minimise"

state=$tools/idle-$$
# shellcheck source=bench/lib/side-by-side.sh
. bench/lib/side-by-side.sh
trap 'bench_stop_all; rm -rf "$state"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

bench_run "$state/velmora" bench_wine_runner "$exe"
bench_run "$state/bare" bench_wine_runner "$bare"
bench_run "$state/bare-timer" bench_wine_runner "$bare" timer
bench_run "$state/bare-paint" bench_wine_runner "$bare" timer paint
bench_run "$state/xclock" bench_linux_runner none class:xclock xclock -update 1
labels=(velmora bare bare-timer bare-paint xclock)
pairs=()
for label in "${labels[@]}"; do
  bench_ready "$state/$label" 300 || { echo "idle-wine: $label did not show" >&2; exit 1; }
  pairs+=("$label=$(bench_get "$state/$label" PID)")
  server=$(bench_get "$state/$label" SERVER)
  [ -z "$server" ] || pairs+=("$label+server=$server")
done
pids=("${pairs[@]#*=}")
figures=$state/figures
: >"$figures"

servers=()
for pair in "${pairs[@]}"; do [[ $pair != *+server=* ]] || servers+=("${pair#*=}"); done
# A server of its own wakes about 62 times a second; a prefix's start-up far more.
bench_quiet 180 100 "${servers[@]}"
echo "idle-wine: $seconds s a phase, the ${#labels[@]} programs at the same time ..."
bench_settle 60 "${pids[@]}"
bench_phase "$figures" shown "$seconds" "${pairs[@]}"

bench_cover "${labels[@]/#/$state/}"
bench_settle 30 "${pids[@]}"
bench_phase "$figures" covered "$seconds" "${pairs[@]}"
bench_uncover

for label in "${labels[@]}"; do
  if [ -n "$(bench_get "$state/$label" SERVER)" ]; then
    bench_on "$state/$label" wine "$minimise" "$(basename "$(bench_get "$state/$label" EXE)")" \
      >/dev/null 2>&1 || echo "  ($label: no window to minimise)" >&2
  else
    bench_on "$state/$label" xdotool windowminimize "$(bench_get "$state/$label" WINDOW)"
  fi
done
for label in "${labels[@]}"; do
  for _ in $(seq 50); do bench_shows "$state/$label" || break; sleep 0.1; done
  bench_shows "$state/$label" && echo "  ($label still shows after minimising)" >&2
done
bench_settle 30 "${pids[@]}"
bench_phase "$figures" hidden "$seconds" "${pairs[@]}"

# One table a phase. "beyond" is what the program's wine server did over the bare
# window's server in the same seconds: the program's share of its server. Ratios: CPU
# against xclock's (the program's own, then with its share of the server), wake-ups
# against the repainting bare window's, private memory against the bare window's.
awk '
  { cpu[$1, $2] = $3; wake[$1, $2] = $4; mem[$1, $2] = $5
    if (!($1 in seen)) { seen[$1] = 1; phases[++np] = $1 }
    if ($2 !~ /\+server$/ && !($2 in named)) { named[$2] = 1; progs[++nl] = $2 } }
  function r(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "n/a" }
  END {
    for (i = 1; i <= np; i++) {
      p = phases[i]
      printf "\n%s:\n%-11s %8s %8s %10s %8s %8s %8s %10s\n", p, "", "own", "own", "server",
        "server", "beyond", "beyond", "private"
      printf "%-11s %8s %8s %10s %8s %8s %8s %10s\n", "program", "CPU %", "wakes/s",
        "CPU %", "wakes/s", "CPU %", "wakes/s", "kB"
      fc = cpu[p, "bare+server"]; fw = wake[p, "bare+server"]
      for (j = 1; j <= nl; j++) {
        l = progs[j]; s = l "+server"
        if ((p, s) in cpu)
          printf "%-11s %8.4f %8.2f %10.4f %8.2f %8.4f %8.2f %10d\n", l, cpu[p, l], wake[p, l],
            cpu[p, s], wake[p, s], cpu[p, s] - fc, wake[p, s] - fw, mem[p, l]
        else
          printf "%-11s %8.4f %8.2f %10s %8s %8s %8s %10d\n", l, cpu[p, l], wake[p, l], "-", "-",
            "-", "-", mem[p, l]
      }
      v = "velmora"
      printf "velmora / xclock CPU: %s x own, %s x with its share of the server\n",
        r(cpu[p, v], cpu[p, "xclock"]), r(cpu[p, v] + cpu[p, v "+server"] - fc, cpu[p, "xclock"])
      printf "velmora / repainting bare window: CPU %s x own, wake-ups %s x own, %s x of the server beyond\n",
        r(cpu[p, v], cpu[p, "bare-paint"]), r(wake[p, v], wake[p, "bare-paint"]),
        r(wake[p, v "+server"] - fw, wake[p, "bare-paint+server"] - fw)
      printf "velmora / bare window private memory: %s x\n", r(mem[p, v], mem[p, "bare"])
    }
  }' "$figures"
