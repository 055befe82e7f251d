#!/usr/bin/env bash
# Builds velmora.exe (the `windows` preset) and starts it under Wine from resources/,
# the folder that holds "aquarius.bmp".
#   - With a display ($DISPLAY answers): the clock runs there until you choose
#     退出 (Exit) from its tray icon's menu.
#   - Without one: the clock runs on a private virtual display; once its window shows,
#     a screenshot goes to out/clock.png and everything started here is ended again.
# The Wine prefix is private to this script (build/run-clock-wine/prefix) and kept between
# runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh windows
cmake --preset windows >/dev/null
cmake --build --preset windows --target velmora
exe=$root/build/windows/platform/win32/velmora.exe
picture_dir=$root/resources
[ -f "$picture_dir/aquarius.bmp" ] || echo "run-clock-wine: no $picture_dir/aquarius.bmp; the clock will say so" >&2

state=$root/build/run-clock-wine
mkdir -p "$state"
# shellcheck source=scripts/lib/wine-env.sh
. scripts/lib/wine-env.sh
export WINEPREFIX=$state/prefix
wine_env_settings

xvfb_pid=""
clock_pid=""
cleanup() {
  if [ -n "$clock_pid" ]; then kill "$clock_pid" 2>/dev/null || true; fi
  # Ends every Windows process of this prefix, and its wine server, and nothing else.
  if [ -d "$WINEPREFIX" ]; then timeout 20 wineserver -k 2>/dev/null || true; fi
  own_kill_pid "$xvfb_pid"
}

own_display=false
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  own_display=true
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  status=0
  xvfb_start "$state" 1920x1080x24 run-clock-wine || status=$?
  xvfb_pid=$XVFB_PID
  [ "$status" -eq 0 ] || exit 1
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "run-clock-wine: creating the Wine prefix (once)"
  wine_env_create_prefix "$state/wineboot.log"
fi

if ! $own_display; then
  echo "run-clock-wine: the clock is on $DISPLAY; its tray icon's menu has 退出 (Exit)"
  cd "$picture_dir"
  exec wine "$exe"
fi

(cd "$picture_dir" && exec wine "$exe") >"$state/clock.log" 2>&1 &
clock_pid=$!
# The clock's X window: named "Velmora", larger than the 1 x 1 stand-ins Wine keeps
# for hidden windows, and viewable.
shown=""
for _ in $(seq 300); do
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Velmora"/ && !/ 1x1\+/ {print $1}'); do
    if xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then shown=$id; break; fi
  done
  [ -n "$shown" ] && break
  kill -0 "$clock_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$shown" ]; then
  echo "run-clock-wine: the clock's window did not show" >&2
  exit 1
fi
# The first paint and a tick of the second hand are on the screen before the screenshot.
x_window_changes "$shown" 1 10 || echo "run-clock-wine: the face did not change within 10 s" >&2
mkdir -p "$root/out"
import -window root "$root/out/clock.png"
echo "run-clock-wine: the clock showed on the private display $DISPLAY" \
  "($(xwininfo -id "$shown" | awk '/Width|Height/ {printf "%s ", $2}')pixels);" \
  "screenshot: out/clock.png"
