# shellcheck shell=bash
# What the idle and tick-lag benchmarks share: a process's costs read from /proc, and
# programs run at the same time, each on a desktop of its own (a display, a bus, a
# prefix), so a clock and its peers share the same moments of a busy machine and none
# wakes because of another's windows.
#
# scripts/lib/linux-session.sh and scripts/lib/wine-env.sh keep one session per shell,
# so each program gets a subshell, its runner: bench_run <dir> <function> [args...]
# runs `function dir args...` in the background; the function starts its desktop and
# program, writes what the benchmark needs with bench_put (READY last) and ends with
# bench_hold, which returns when bench_stop_all asks; the session's own EXIT trap then
# ends the desktop by its process ids.

bench_cpu_ns() {  # time on a CPU of all the process's threads, in nanoseconds
  # schedstat counts it to the nanosecond; utime and stime only in clock ticks (10 ms),
  # more than a minute of an idle clock uses.
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'
}
bench_switches() {  # voluntary context switches of all the process's threads
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^voluntary_ctxt_switches/ {s += $2} END {print s + 0}'
}
bench_private_kb() { awk '/^Private_/ {s += $2} END {print s + 0}' "/proc/$1/smaps_rollup"; }
bench_private_dirty_kb() { awk '/^Private_Dirty/ {print $2}' "/proc/$1/smaps_rollup"; }
bench_rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

# bench_linux_exe <name>: the Linux clock to measure, in $exe: $VELMORA_LINUX_EXE, or the
# `linux` preset's, built first.
bench_linux_exe() {
  [ -n "${VELMORA_LINUX_EXE:-}" ] || bench_build linux
  exe=${VELMORA_LINUX_EXE:-}
  local f
  for f in build/linux/bin/velmora build/linux/platform/qt/velmora build/linux/velmora; do
    [ -n "$exe" ] || { [ -f "$f" ] && exe=$f; }
  done
  [ -n "$exe" ] && [ -f "$exe" ] || { echo "$1: no velmora program" >&2; exit 1; }
  exe=$(realpath "$exe")
}

BENCH_RUNNERS=()
BENCH_DIRS=()
BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=bench/lib/build.sh
. "$BENCH_ROOT/bench/lib/build.sh"

bench_run() {
  local dir=$1 fn=$2
  shift 2
  rm -rf "$dir"
  mkdir -p "$dir/work"
  # The clock's picture, where it looks first.
  cp "$BENCH_ROOT/resources/aquarius.bmp" "$dir/work/"
  ("$fn" "$dir" "$@") >"$dir/runner.log" 2>&1 &
  BENCH_RUNNERS+=("$!")
  BENCH_DIRS+=("$dir")
}

# bench_put <dir> KEY VALUE: one line of what a runner tells the benchmark.
bench_put() { echo "$2=$3" >>"$1/env"; }
# bench_get <dir> KEY: what the runner told (empty when it did not).
bench_get() { sed -n "s/^$2=//p" "$1/env" 2>/dev/null | tail -1; }

bench_hold() {
  while [ ! -e "$1/stop" ]; do sleep 0.2; done
}

# bench_ready <dir> <seconds>: true once the runner has said READY; false when it ended
# first or the seconds passed (its log is then printed).
bench_ready() {
  local dir=$1 end=$((SECONDS + $2)) i
  while [ "$SECONDS" -lt "$end" ]; do
    [ "$(bench_get "$dir" READY)" = 1 ] && return 0
    for i in "${!BENCH_DIRS[@]}"; do
      [ "${BENCH_DIRS[$i]}" = "$dir" ] || continue
      kill -0 "${BENCH_RUNNERS[$i]}" 2>/dev/null || { cat "$dir/runner.log" >&2; return 1; }
    done
    sleep 0.2
  done
  cat "$dir/runner.log" >&2
  return 1
}

# bench_on <dir> <command...>: runs the command on the runner's desktop.
bench_on() {
  local dir=$1
  shift
  env DISPLAY="$(bench_get "$dir" DISPLAY)" \
    DBUS_SESSION_BUS_ADDRESS="$(bench_get "$dir" DBUS_SESSION_BUS_ADDRESS)" \
    WINEPREFIX="$(bench_get "$dir" WINEPREFIX)" WINEDEBUG=-all WINEARCH=win64 "$@"
}

# Asks every runner to end its desktop and waits for each by its own id.
bench_stop_all() {
  local dir pid i
  bench_uncover
  for dir in "${BENCH_DIRS[@]}"; do : >"$dir/stop"; done
  for pid in "${BENCH_RUNNERS[@]}"; do
    for i in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  BENCH_RUNNERS=()
  BENCH_DIRS=()
}

# The runner of a Linux program: bench_run <dir> bench_linux_runner <tray> <size>
# <command...>. Its desktop: a display, a bus and openbox; the tray is "sni" (a panel
# owning the status-notifier watcher, tests/linux/run_panel.py), "xembed" (trayer, an
# XEmbed tray) or "none". The program starts in <dir>/work; its window of <size>
# (or class:NAME, see bench_linux_window) is WINDOW.
bench_linux_runner() {
  local dir=$1 tray=$2 size=$3 pid wid i
  shift 3
  # shellcheck source=scripts/lib/linux-session.sh
  . "$BENCH_ROOT/scripts/lib/linux-session.sh"
  linux_session_start "$dir"
  case $tray in
    sni)
      /usr/bin/python3 "$BENCH_ROOT/tests/linux/run_panel.py" --no-a11y >"$dir/panel.log" 2>&1 &
      linux_session_track $!
      for i in $(seq 150); do grep -q ready "$dir/panel.log" && break; sleep 0.1; done
      ;;
    xembed)
      trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
        >"$dir/trayer.log" 2>&1 &
      linux_session_track $!
      for i in $(seq 150); do
        xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 &&
          [ "$(xdotool search --classname trayer 2>/dev/null | wc -l)" -gt 0 ] && break
        sleep 0.1
      done
      ;;
  esac
  (cd "$dir/work" && exec "$@") >"$dir/program.log" 2>&1 &
  pid=$!
  linux_session_track $pid
  wid=$(bench_linux_window "$pid" "$size" || true)
  [ -n "$wid" ] || { echo "no $size window of $1"; return 1; }
  bench_put "$dir" DISPLAY "$DISPLAY"
  bench_put "$dir" DBUS_SESSION_BUS_ADDRESS "$DBUS_SESSION_BUS_ADDRESS"
  bench_put "$dir" PID "$pid"
  bench_put "$dir" WINDOW "$wid"
  bench_put "$dir" SIZE "$(bench_size "$wid")"
  bench_put "$dir" READY 1
  bench_hold "$dir"
}

# bench_linux_window <pid> <size>: the program's mapped window of that size (width x
# height), or with "class:NAME" the first mapped window of that class (for programs
# that do not name their process on their windows, as xclock).
bench_linux_window() {
  local w
  case $2 in
    class:*)
      timeout 20 xdotool search --sync --onlyvisible --classname "${2#class:}" 2>/dev/null | head -1
      return
      ;;
  esac
  # A program may map another window (its tray icon's) before the one sought.
  for _ in $(seq 200); do
    for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
      [ "$(bench_size "$w")" = "$2" ] && echo "$w" && return 0
    done
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# bench_wine_process <name>: the Unix process of a Windows program of $WINEPREFIX, by its
# name as the kernel keeps it (the first 15 characters); with "wineserver", the
# prefix's wine server. Builtins only: this scans every process.
bench_wine_process() {
  local name=${1:0:15} p c
  for p in /proc/[0-9]*; do
    read -r c 2>/dev/null <"$p/comm" || continue
    case $name in
      wineserver) case $c in wineserver*) ;; *) continue ;; esac ;;
      *) [ "$c" = "$name" ] || continue ;;
    esac
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    echo "${p#/proc/}"
    return 0
  done
  return 1
}

# The runner of a Windows program under Wine: bench_run <dir> bench_wine_runner <exe>
# [args...]. Its desktop: a display and a fresh prefix of its own, so its wine server
# serves this program alone (SERVER). PID is the program's Unix process; WINDOW its
# largest mapped X window.
bench_wine_runner() {
  local dir=$1 exe=$2 pid="" server="" wid="" i
  shift 2
  # shellcheck source=scripts/lib/wine-env.sh
  . "$BENCH_ROOT/scripts/lib/wine-env.sh"
  wine_env_start "$dir"
  (cd "$dir/work" && exec wine "$exe" "$@") >"$dir/program.log" 2>&1 &
  WINE_ENV_EXTRA_PIDS+=("$!")
  for i in $(seq 300); do
    pid=$(bench_wine_process "$(basename "$exe")" || true)
    [ -n "$pid" ] && break
    sleep 0.1
  done
  server=$(bench_wine_process wineserver || true)
  [ -n "$pid" ] && [ -n "$server" ] || { echo "$exe did not start"; return 1; }
  # The Windows program's own window: the largest mapped one of its process (the tray
  # window belongs to the prefix's explorer).
  for i in $(seq 200); do
    wid=$(for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      xwininfo -id "$w" | awk -v w="$w" '/Width:/ {x = $2} /Height:/ {y = $2} END {print x * y, w}'
    done | sort -n | tail -1 | awk '{print $2}')
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || { echo "no window of $exe"; return 1; }
  bench_put "$dir" DISPLAY "$DISPLAY"
  bench_put "$dir" WINEPREFIX "$WINEPREFIX"
  bench_put "$dir" PID "$pid"
  bench_put "$dir" SERVER "$server"
  bench_put "$dir" EXE "$exe"
  bench_put "$dir" WINDOW "$wid"
  bench_put "$dir" SIZE "$(bench_size "$wid")"
  bench_put "$dir" READY 1
  bench_hold "$dir"
}

# bench_settle <seconds> <pid>...: waits until each process wakes at a steady rate (two
# 2-second spans within one wake-up a second or a tenth of each other), so a start-up or a change
# of phase does not count as idle cost; a program that repaints each second settles
# as well as an idle one. Names the ones still changing after the seconds.
bench_settle() {
  local limit=$1 end pid a b c
  shift
  end=$((SECONDS + limit))
  declare -A steady=()
  while [ "${#steady[@]}" -lt $# ] && [ "$SECONDS" -lt "$end" ]; do
    declare -A w0=() w1=() w2=()
    for pid in "$@"; do w0[$pid]=$(bench_switches "$pid"); done
    sleep 2
    for pid in "$@"; do w1[$pid]=$(bench_switches "$pid"); done
    sleep 2
    for pid in "$@"; do w2[$pid]=$(bench_switches "$pid"); done
    for pid in "$@"; do
      a=$((w1[$pid] - w0[$pid])) b=$((w2[$pid] - w1[$pid]))
      c=$((a > b ? a - b : b - a))
      [ "$c" -le 2 ] || [ "$((c * 10))" -le "$a" ] && steady[$pid]=1
    done
  done
  for pid in "$@"; do
    [ -n "${steady[$pid]:-}" ] || echo "  (process $pid still changing its pace after $limit s)" >&2
  done
}

# bench_quiet <seconds> <rate> <pid>...: waits until each process has woken no more than
# <rate> times a second in each of 8 spans of 2 seconds in a row: a fresh Wine prefix's
# own programs keep its server busy in bursts (thousands of wakes a second, 10 s apart)
# for about 20 s after the first window shows. Names the ones still busy.
bench_quiet() {
  local limit=$1 rate=$2 end pid quiet=0 busy=()
  shift 2
  end=$((SECONDS + limit))
  while [ "$quiet" -lt 8 ]; do
    [ "$SECONDS" -lt "$end" ] || { echo "  (processes ${busy[*]} still busy after $limit s)" >&2; return; }
    declare -A w0=()
    for pid in "$@"; do w0[$pid]=$(bench_switches "$pid"); done
    sleep 2
    busy=()
    for pid in "$@"; do
      [ $(($(bench_switches "$pid") - w0[$pid])) -le $((2 * rate)) ] || busy+=("$pid")
    done
    if [ "${#busy[@]}" -eq 0 ]; then quiet=$((quiet + 1)); else quiet=0; fi
  done
}

# bench_phase <figures> <phase> <seconds> <label=pid>...: measures all the processes
# over the same seconds and adds a line to the figures file for each: phase, label,
# CPU % (of one core), voluntary switches a second, private kB at the end.
bench_phase() {
  local figures=$1 phase=$2 seconds=$3 pair label pid t0 t1
  shift 3
  declare -A c0=() s0=() c1=() s1=()
  t0=$(date +%s%N)
  for pair in "$@"; do
    pid=${pair#*=}
    c0[$pid]=$(bench_cpu_ns "$pid")
    s0[$pid]=$(bench_switches "$pid")
  done
  sleep "$seconds"
  for pair in "$@"; do
    pid=${pair#*=}
    c1[$pid]=$(bench_cpu_ns "$pid")
    s1[$pid]=$(bench_switches "$pid")
  done
  t1=$(date +%s%N)
  for pair in "$@"; do
    label=${pair%%=*} pid=${pair#*=}
    awk -v p="$phase" -v l="$label" -v c="$((c1[$pid] - c0[$pid]))" \
      -v s="$((s1[$pid] - s0[$pid]))" -v t="$((t1 - t0))" -v m="$(bench_private_kb "$pid")" \
      -v d="$(bench_private_dirty_kb "$pid")" \
      'BEGIN {printf "%s %s %.4f %.2f %d %d\n", p, l, c / t * 100, s / (t / 1e9), m, d}' >>"$figures"
  done
}

# bench_cover <dir...>: covers each runner's whole screen (bench/cover.py), returning
# once every cover is on top; bench_uncover ends them (bench_stop_all does too).
BENCH_COVERS=()
bench_cover() {
  local dir log i
  for dir in "$@"; do
    log=$dir/cover.log
    bench_on "$dir" /usr/bin/python3 "$BENCH_ROOT/bench/cover.py" >"$log" 2>&1 &
    BENCH_COVERS+=("$!")
    for i in $(seq 100); do grep -q ready "$log" && break; sleep 0.1; done
  done
}
bench_uncover() {
  local pid
  for pid in "${BENCH_COVERS[@]}"; do kill "$pid" 2>/dev/null || true; done
  BENCH_COVERS=()
}

# bench_size <window>: its width x height.
bench_size() { xwininfo -id "$1" 2>/dev/null | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }

# bench_shows <dir>: whether the runner's window still shows as it did at the start:
# viewable and of the same size (under Wine an iconified window stays viewable, shrunk
# to a caption).
bench_shows() {
  local wid
  wid=$(bench_get "$1" WINDOW)
  DISPLAY=$(bench_get "$1" DISPLAY) xwininfo -id "$wid" 2>/dev/null | grep -q IsViewable &&
    [ "$(DISPLAY=$(bench_get "$1" DISPLAY) bench_size "$wid")" = "$(bench_get "$1" SIZE)" ]
}
