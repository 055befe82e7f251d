#!/usr/bin/env bash
# Builds the native Linux clock (the `linux` preset, Qt 6) and starts it from
# resources/, the folder that holds "aquarius.bmp".
#   - With a display ($DISPLAY answers, or a Wayland session): the clock runs there
#     until you choose 退出 (Exit) from its tray icon's menu (or, with no tray, from the
#     menu a right click on the face opens).
#   - Without one: the clock runs on a private virtual display with a window manager
#     (openbox) and a private session bus; after a few seconds a screenshot goes to
#     out/clock.png and everything started here is ended again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh linux
cmake --preset linux >/dev/null
cmake --build --preset linux --target velmora
program=$root/build/linux/platform/qt/velmora
picture_dir=$root/resources
[ -f "$picture_dir/aquarius.bmp" ] || echo "run-clock-linux: no $picture_dir/aquarius.bmp; the clock will say so" >&2

have_display() {
  [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}
if have_display; then
  echo "run-clock-linux: the clock is on ${DISPLAY:-$WAYLAND_DISPLAY}; its tray icon's menu has 退出 (Exit)"
  cd "$picture_dir"
  exec "$program"
fi

state=$root/build/run-clock-linux
mkdir -p "$state"
xvfb_pid=""
wm_pid=""
bus_pid=""
clock_pid=""
stop() {  # ends one process this script started, by its id
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  stop "$clock_pid"
  stop "$wm_pid"
  # dbus-launch started the bus daemon in the background: not a child of this shell.
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  stop "$xvfb_pid"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The server picks a free display number itself and writes it to fd 3.
rm -f "$state/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$state/display" >"$state/xvfb.log" 2>&1 &
xvfb_pid=$!
num=""
for _ in $(seq 100); do
  num=$(tr -dc '0-9' <"$state/display" 2>/dev/null || true)
  [ -n "$num" ] && break
  sleep 0.1
done
[ -n "$num" ] || { echo "run-clock-linux: Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }
export DISPLAY=":$num"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# A private session bus, so nothing of the user's session (or another run) is touched.
eval "$(dbus-launch --sh-syntax)"
bus_pid=$DBUS_SESSION_BUS_PID

openbox >"$state/openbox.log" 2>&1 &
wm_pid=$!
# openbox owns the WM_S0 selection once it manages the screen.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

(cd "$picture_dir" && exec "$program") >"$state/clock.log" 2>&1 &
clock_pid=$!
# Let the window show, the first paint and a few ticks land before the screenshot.
sleep 3
if ! kill -0 "$clock_pid" 2>/dev/null; then
  echo "run-clock-linux: the clock ended early; its output:" >&2
  cat "$state/clock.log" >&2
  exit 1
fi
mkdir -p "$root/out"
import -window root "$root/out/clock.png"
echo "run-clock-linux: the clock ran on the private display $DISPLAY; screenshot: out/clock.png"
