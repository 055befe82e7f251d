#!/usr/bin/env bash
# What the idle Linux clock costs, measured beside programs that do the same job, all on
# one private display in one run (timings on a shared machine are noisy; the ratios
# within one run are what counts):
#   - CPU time over 60 s (of all threads, /proc/PID/task/*/schedstat) and wake-ups a second
#     (voluntary context switches of all its threads, /proc/PID/task/*/status) beside
#     `xclock -update 1`;
#   - private memory (Private_* of /proc/PID/smaps_rollup) and resident memory (VmRSS)
#     beside bench/qt_minimal_tray.cpp, a minimal Qt 6 tray program that repaints a
#     123 x 117 window each second, built here with one g++ line.
# A status-notifier watcher plays the panel, so both Qt programs keep a tray icon.
#   bench/idle-linux.sh [seconds]        (VELMORA_LINUX_EXE=... to skip the build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}

scripts/setup.sh linux-test >/dev/null
if [ -z "${VELMORA_LINUX_EXE:-}" ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux -j2 >/dev/null
fi
exe=${VELMORA_LINUX_EXE:-}
for f in build/linux/bin/velmora build/linux/platform/qt/velmora build/linux/velmora; do
  [ -n "$exe" ] || { [ -f "$f" ] && exe=$f; }
done
[ -n "$exe" ] && [ -f "$exe" ] || { echo "idle-linux: no velmora program" >&2; exit 1; }
exe=$(realpath "$exe")
# Pages of a program written moments ago are still dirty in the page cache, and smaps
# counts them as the process's own dirty memory; write them out first.
sync "$exe"

state=$root/build/idle-linux
mkdir -p "$state/clock"
cp resources/aquarius.bmp "$state/clock/"
minimal=$state/qt_minimal_tray
# shellcheck disable=SC2046  # pkg-config's flags are words
g++ -std=c++20 -O2 -fPIC bench/qt_minimal_tray.cpp -o "$minimal" \
  $(pkg-config --cflags --libs Qt6Widgets)

# shellcheck source=scripts/lib/linux-session.sh
. scripts/lib/linux-session.sh
linux_session_start "$state"

/usr/bin/python3 tests/linux/run_panel.py --no-a11y >"$state/panel.log" 2>&1 &
linux_session_track $!
for _ in $(seq 100); do grep -q ready "$state/panel.log" && break; sleep 0.1; done

(cd "$state/clock" && exec "$exe") >"$state/clock.log" 2>&1 &
clock=$!
linux_session_track $clock
xclock -update 1 >"$state/xclock.log" 2>&1 &
xclock=$!
linux_session_track $xclock
"$minimal" >"$state/minimal.log" 2>&1 &
minimal_pid=$!
linux_session_track $minimal_pid

sleep 5  # start-up done, first paints over
for pid in $clock $xclock $minimal_pid; do
  kill -0 "$pid" 2>/dev/null || { echo "idle-linux: a program ended early (see $state)" >&2; exit 1; }
done

cpu_ns() {  # time on a CPU of all the process's threads, in nanoseconds
  # schedstat counts it to the nanosecond; utime and stime only in clock ticks (10 ms),
  # more than a minute of an idle clock uses.
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'
}
switches() {  # voluntary context switches of all the process's threads
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s}'
}
private_kb() {
  awk '/^Private_/ {s += $2} END {print s}' "/proc/$1/smaps_rollup"
}
private_dirty_kb() {
  awk '/^Private_Dirty/ {print $2}' "/proc/$1/smaps_rollup"
}
rss_kb() {
  awk '/^VmRSS/ {print $2}' "/proc/$1/status"
}

thread_switches() {  # "name count" for each thread of the process
  local t
  for t in /proc/"$1"/task/*; do
    printf '%s %s\n' "$(tr ' ' _ <"$t/comm")" "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status")"
  done
}

declare -A t0 s0
for pid in $clock $xclock $minimal_pid; do t0[$pid]=$(cpu_ns "$pid"); s0[$pid]=$(switches "$pid"); done
thread_switches $clock >"$state/threads-before"
echo "idle-linux: measuring $seconds s on $DISPLAY ..."
sleep "$seconds"
declare -A cpu wake
for pid in $clock $xclock $minimal_pid; do
  cpu[$pid]=$(awk -v a="${t0[$pid]}" -v b="$(cpu_ns "$pid")" -v s="$seconds" \
    'BEGIN {printf "%.4f", (b - a) / 1e9 / s * 100}')
  wake[$pid]=$(awk -v a="${s0[$pid]}" -v b="$(switches "$pid")" -v s="$seconds" \
    'BEGIN {printf "%.2f", (b - a) / s}')
done

# Which of the clock's threads wake: the main thread is the one that ticks.
echo "velmora's wake-ups a second by thread:"
thread_switches $clock | awk -v s="$seconds" 'NR == FNR {a[FNR] = $2; next}
  {printf "  %-16s %.2f\n", $1, ($2 - a[FNR]) / s}' "$state/threads-before" -

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}'; }

row='%-18s %10s %12s %12s %12s %10s\n'
# shellcheck disable=SC2059  # the format is the table's
printf "$row" program "CPU %" "wake-ups/s" "private kB" "of it dirty" "RSS kB"
for pid in $clock $xclock $minimal_pid; do
  case $pid in
    "$clock") name=velmora ;;
    "$xclock") name="xclock -update 1" ;;
    *) name="minimal Qt tray" ;;
  esac
  # shellcheck disable=SC2059
  printf "$row" "$name" "${cpu[$pid]}" "${wake[$pid]}" "$(private_kb "$pid")" \
    "$(private_dirty_kb "$pid")" "$(rss_kb "$pid")"
done
echo "CPU, velmora / xclock:              $(ratio "${cpu[$clock]}" "${cpu[$xclock]}")"
echo "wake-ups, velmora / xclock:         $(ratio "${wake[$clock]}" "${wake[$xclock]}")"
echo "private memory, velmora / minimal:  $(ratio "$(private_kb $clock)" "$(private_kb $minimal_pid)")"
echo "private dirty, velmora / minimal:   $(ratio "$(private_dirty_kb $clock)" \
  "$(private_dirty_kb $minimal_pid)")"
echo "resident memory, velmora / minimal: $(ratio "$(rss_kb $clock)" "$(rss_kb $minimal_pid)")"
