#!/usr/bin/env bash
# How late the Linux clock's face on screen changes after each second boundary, and
# whether a second is skipped or shown twice, read from the window's pixels
# (bench/tick_lag.py); then `xclock -update 1` measured the same way. Both run on one
# private display with openbox and a panel on a private session bus, one after the
# other. A benchmark, not a test: it prints figures and judges nothing.
#
#   bench/tick-lag-linux.sh                 # 30 s each
#   TICK_LAG_SECONDS=60 bench/tick-lag-linux.sh
#   VELMORA_LINUX_EXE=other/velmora bench/tick-lag-linux.sh   # another build of the clock
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${TICK_LAG_SECONDS:-30}

scripts/setup.sh linux-test >/dev/null
if [ -z "${VELMORA_LINUX_EXE:-}" ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux -j2 >/dev/null
fi
exe=${VELMORA_LINUX_EXE:-}
for f in build/linux/bin/velmora build/linux/platform/qt/velmora build/linux/velmora; do
  [ -n "$exe" ] || { [ -f "$f" ] && exe=$f; }
done
[ -n "$exe" ] && [ -f "$exe" ] || { echo "tick-lag-linux: no velmora program" >&2; exit 1; }
exe=$(realpath "$exe")

state=$root/build/bench-linux/lag-$$
mkdir -p "$state/clock"
cp resources/aquarius.bmp "$state/clock/"

# shellcheck source=scripts/lib/linux-session.sh
. scripts/lib/linux-session.sh
linux_session_start "$state"
# linux_session_stop ends everything tracked (its EXIT trap); the folder goes after it.
trap 'linux_session_stop; rm -rf "$state"' EXIT

/usr/bin/python3 tests/linux/run_panel.py --no-a11y >"$state/panel.log" 2>&1 &
linux_session_track $!
for _ in $(seq 100); do grep -q ready "$state/panel.log" && break; sleep 0.1; done

window_of() {  # the first visible window xdotool finds for the search, within 20 s
  timeout 20 xdotool search --sync --onlyvisible "$@" 2>/dev/null | head -1
}

# Ends one program by its own process id and waits for it.
end_pid() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

(cd "$state/clock" && exec "$exe") >"$state/clock.log" 2>&1 &
clock=$!
linux_session_track $clock
wid=""
for w in $(timeout 20 xdotool search --sync --onlyvisible --pid "$clock" 2>/dev/null); do
  # The face's window, not the tray's or a menu's.
  [ "$(xwininfo -id "$w" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')" = 123x117 ] &&
    wid=$w && break
done
[ -n "$wid" ] || { echo "tick-lag-linux: the clock's window did not show (see $state)" >&2; exit 1; }
echo "tick-lag-linux: measuring $seconds s each on $DISPLAY ..."
/usr/bin/python3 bench/tick_lag.py velmora "$wid" "$seconds" || true
end_pid "$clock"

xclock -update 1 >"$state/xclock.log" 2>&1 &
xclock=$!
linux_session_track $xclock
wid=$(window_of --classname xclock)
[ -n "$wid" ] || { echo "tick-lag-linux: xclock's window did not show" >&2; exit 1; }
/usr/bin/python3 bench/tick_lag.py "xclock -update 1" "$wid" "$seconds" || true
end_pid "$xclock"
