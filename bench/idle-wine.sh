#!/usr/bin/env bash
# What the idle clock costs under Wine, beside `xclock -update 1` on the same display
# and a bare Win32 window under the same Wine, without and with a one-second timer:
# CPU over a run, wake-ups (voluntary context switches of the program's threads and of
# the prefix's wine server) and private memory. A benchmark, not a test: it prints
# figures and judges nothing.
#
# Under this Wine every request to the wine server (fetching a message, waiting for
# the next) blocks the thread until the server answers, and each such block counts as
# a voluntary switch: a program woken once a second by a timer switches a few times per
# wake. The bare window with a timer shows that floor for one wake a second.
#
#   bench/idle-wine.sh            # 60 s a program
#   IDLE_SECONDS=20 bench/idle-wine.sh
#   VELMORA_EXE=other/velmora.exe bench/idle-wine.sh   # another build of the clock
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${IDLE_SECONDS:-60}

scripts/setup.sh windows >/dev/null
if [ -z "${VELMORA_EXE:-}" ]; then
  cmake --preset windows >/dev/null && cmake --build --preset windows -j2 --target velmora >/dev/null
fi
exe=$(realpath "${VELMORA_EXE:-build/windows/platform/win32/velmora.exe}")
mkdir -p build/bench-wine
bare=$PWD/build/bench-wine/bare_window.exe
x86_64-w64-mingw32-g++-posix -O2 -static -mwindows bench/wine/bare_window.cpp -o "$bare"

state=$PWD/build/bench-wine/run-$$
mkdir -p "$state/work"
cp resources/aquarius.bmp "$state/work/"
# shellcheck source=scripts/lib/wine-env.sh
. scripts/lib/wine-env.sh
wine_env_start "$state"
trap 'stop_program; wine_env_stop; rm -rf "$state"' EXIT

hz=$(getconf CLK_TCK)
program_pid=""
launcher_pid=""

# The Unix process of a Windows program of this prefix, by its name as the kernel keeps
# it (the first 15 characters). Builtins only: this scans every process.
find_wine_process() {
  local name=${1:0:15} p c
  for p in /proc/[0-9]*; do
    read -r c 2>/dev/null <"$p/comm" || continue
    [ "$c" = "$name" ] || continue
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    echo "${p#/proc/}"
    return 0
  done
  return 1
}

wineserver_pid() {
  local p c
  for p in /proc/[0-9]*; do
    read -r c 2>/dev/null <"$p/comm" || continue
    case "$c" in wineserver*) ;; *) continue ;; esac
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    echo "${p#/proc/}"
    return 0
  done
  return 1
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Voluntary context switches of every thread of a process: each is a sleep and a wake.
wakeups() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s + 0}'
}

private_kib() {
  awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s + 0}' "/proc/$1/smaps_rollup"
}

# Waits past the start-up: until a second passes in which the program's threads switch
# no more than a tick's worth, or 30 s. A prefix on a busy machine can take many
# seconds to settle, and its start would count as idle cost.
settle() {
  local before after
  sleep 2
  for _ in $(seq 30); do
    before=$(wakeups "$1")
    sleep 1
    after=$(wakeups "$1")
    [ $((after - before)) -le 5 ] && return 0
  done
  echo "  (still busy after 30 s; measuring anyway)" >&2
}

stop_program() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$launcher_pid" ] && wine_env_kill_pid "$launcher_pid"
  program_pid=""
  launcher_pid=""
}

# measure <label> <uses wine: 1|0> <process name> <command...>
measure() {
  local label=$1 wine=$2 name=$3; shift 3
  (cd "$state/work" && exec "$@") >/dev/null 2>&1 &
  launcher_pid=$!
  program_pid=""
  for _ in $(seq 200); do
    if [ "$wine" = 1 ]; then program_pid=$(find_wine_process "$name" || true); else program_pid=$launcher_pid; fi
    [ -n "$program_pid" ] && break
    sleep 0.1
  done
  if [ -z "$program_pid" ]; then
    echo "$label: did not start" >&2
    stop_program
    return 1
  fi
  settle "$program_pid"
  local server="" c0 w0 s0=0 sc0=0 c1 w1 s1=0 sc1=0
  [ "$wine" = 1 ] && server=$(wineserver_pid || true)
  c0=$(cpu_ticks "$program_pid"); w0=$(wakeups "$program_pid")
  if [ -n "$server" ]; then s0=$(wakeups "$server"); sc0=$(cpu_ticks "$server"); fi
  sleep "$seconds"
  c1=$(cpu_ticks "$program_pid"); w1=$(wakeups "$program_pid")
  if [ -n "$server" ]; then s1=$(wakeups "$server"); sc1=$(cpu_ticks "$server"); fi
  local mem
  mem=$(private_kib "$program_pid")
  stop_program
  awk -v l="$label" -v c=$((c1 - c0)) -v sc=$((sc1 - sc0)) -v w=$((w1 - w0)) \
      -v s=$((s1 - s0)) -v m="$mem" -v hz="$hz" -v t="$seconds" 'BEGIN {
    printf "%-26s cpu %6.2f s (+ wine server %5.2f s)  wake-ups/s %5.1f (+ wine server %5.1f)  private %6.1f MiB\n",
      l, c / hz, sc / hz, w / t, s / t, m / 1024
    key = l ~ /^velmora/ ? "velmora" : l ~ /^xclock/ ? "xclock" : l ~ /paint/ ? "barepaint" : l ~ /timer/ ? "baretimer" : "bare"
    printf "%s %f %f %f %f\n", key, (c + sc) / hz, c / hz, m, w / t >> "'"$state/figures"'" }'
}

echo "idle-wine: $seconds s each on display $DISPLAY"
# The prefix's own programs (the desktop, the tray) start with its first window and
# keep sending it messages for a while: a first bare window takes that, unmeasured.
(cd "$state/work" && exec wine "$bare") >/dev/null 2>&1 &
launcher_pid=$!
for _ in $(seq 200); do
  program_pid=$(find_wine_process bare_window.exe || true)
  [ -n "$program_pid" ] && break
  sleep 0.1
done
[ -n "$program_pid" ] && settle "$program_pid" && sleep 5
stop_program
: >"$state/figures"
measure "xclock -update 1" 0 xclock xclock -update 1
measure "bare Win32 window" 1 bare_window.exe wine "$bare"
measure "bare window, 1 s timer" 1 bare_window.exe wine "$bare" timer
measure "bare window, timer+paint" 1 bare_window.exe wine "$bare" timer paint
measure "velmora.exe" 1 "$(basename "$exe")" wine "$exe"
# Ratios: the clock's CPU with and without its share of the wine server against
# xclock's, and its private memory against the bare window's.
awk '
  { all[$1] = $2; own[$1] = $3; mem[$1] = $4; wake[$1] = $5 }
  END {
    printf "own voluntary switches/s: velmora.exe %.1f, bare window %.1f, bare window with a 1 s timer %.1f, repainting at each tick %.1f\n",
      wake["velmora"], wake["bare"], wake["baretimer"], wake["barepaint"]
    if (own["xclock"] > 0) {
      printf "velmora / xclock cpu: %.2f x (%.2f x with the wine server)\n",
        own["velmora"] / own["xclock"], all["velmora"] / own["xclock"]
    } else {
      print "velmora / xclock cpu: xclock used no measurable cpu"
    }
    if (mem["bare"] > 0) printf "velmora / bare window private memory: %.2f x\n", mem["velmora"] / mem["bare"]
  }' "$state/figures"
