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
[ -f "$picture_dir/aquarius.bmp" ] || echo "run-clock: no $picture_dir/aquarius.bmp; the clock will say so" >&2

have_display() {
  [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}
if have_display; then
  echo "run-clock: the clock is on ${DISPLAY:-$WAYLAND_DISPLAY}; its tray icon's menu has 退出 (Exit)"
  cd "$picture_dir"
  exec "$program"
fi

state=$root/build/run-clock
# A private display, session bus and window manager, each ended by its own process id
# when this script ends.
# shellcheck source=scripts/lib/linux-session.sh
. scripts/lib/linux-session.sh
linux_session_start "$state"

(cd "$picture_dir" && exec "$program") >"$state/clock.log" 2>&1 &
clock_pid=$!
linux_session_track "$clock_pid"
# The clock's window (named "Velmora", 123 x 117) shows, and the first paint and a tick
# of the second hand are on the screen before the screenshot.
shown=""
for _ in $(seq 300); do
  # awk reads to the end: leaving early would end xwininfo by a broken pipe, which
  # pipefail turns into the end of this script.
  shown=$(xwininfo -root -tree 2>/dev/null | awk '/"Velmora"/ && / 123x117\+/ && !found {print $1; found = 1}')
  [ -n "$shown" ] && xwininfo -id "$shown" 2>/dev/null | grep -q IsViewable && break
  shown=""
  kill -0 "$clock_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$shown" ]; then
  echo "run-clock: the clock's window did not show; its output:" >&2
  cat "$state/clock.log" >&2
  exit 1
fi
x_window_changes "$shown" 1 10 || echo "run-clock: the face did not change within 10 s" >&2
mkdir -p "$root/out"
import -window root "$root/out/clock.png"
echo "run-clock: the clock ran on the private display $DISPLAY; screenshot: out/clock.png"
