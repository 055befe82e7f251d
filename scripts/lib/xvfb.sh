# shellcheck shell=bash
# What the private desktops of the Wine and the Linux runs share: ending a process this
# script started by its own id, and an Xvfb display whose number the server picks itself
# (-displayfd), so two runs on one machine never collide. Sourced by wine-env.sh and
# linux-session.sh.

# Kills a process this script started, then waits for it so no zombie is left.
own_kill_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}

# xvfb_start <state-dir> <screen> <log-name>: starts Xvfb with one screen of that size
# (width x height x depth), exports DISPLAY and waits until it answers. XVFB_PID holds
# the server's id as soon as it runs, also when the start then fails, so the caller can
# end it.
XVFB_PID=""
xvfb_start() {
  local dir=$1 screen=$2 name=$3 num="" i
  : >"$dir/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for i in $(seq 200); do
    num=$(tr -dc '0-9' <"$dir/display" 2>/dev/null || true)
    [ -n "$num" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$num" ]; then
    echo "$name: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$num"
  for i in $(seq 200); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "$name: display $DISPLAY does not answer" >&2
  return 1
}

# x_window_changes <window id> <count> <seconds>: waits until what the window shows has
# changed <count> times (a clock's second hand moving), true then; false after the
# seconds have passed.
x_window_changes() {
  local id=$1 count=$2 end=$((SECONDS + $3)) last now
  last=$(import -window "$id" rgb:- 2>/dev/null | md5sum)
  while [ "$count" -gt 0 ] && [ "$SECONDS" -lt "$end" ]; do
    now=$(import -window "$id" rgb:- 2>/dev/null | md5sum)
    if [ "$now" != "$last" ]; then
      count=$((count - 1))
      last=$now
    fi
  done
  [ "$count" -eq 0 ]
}
