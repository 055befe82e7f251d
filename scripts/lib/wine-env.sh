# shellcheck shell=bash
# Private Xvfb display and Wine prefix for running the Windows build. Source this file,
# then call wine_env_start <state-dir>; wine_env_stop runs from the EXIT trap it installs.
# scripts/run-clock-wine.sh uses wine_env_settings and wine_env_create_prefix alone, so the
# demo runs under the same settings as the tests.
#
# Everything started here is ended by its own process id (Xvfb) or through its own
# WINEPREFIX (wineserver -k), so other displays and prefixes on the machine are never
# touched.

WINE_ENV_XVFB_PID=""
WINE_ENV_STATE=""
WINE_ENV_EXTRA_PIDS=()

wine_env_log() { echo "wine-env: $*" >&2; }

# shellcheck source=scripts/lib/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

wine_env_kill_pid() { own_kill_pid "$1"; }

wine_env_stop() {
  local pid
  # Ends every Windows process of this prefix (the clock, the driver, explorer).
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    timeout 20 wineserver -k 2>/dev/null || true
    timeout 20 wineserver -w 2>/dev/null || true
  fi
  for pid in "${WINE_ENV_EXTRA_PIDS[@]}"; do wine_env_kill_pid "$pid"; done
  WINE_ENV_EXTRA_PIDS=()
  wine_env_kill_pid "$WINE_ENV_XVFB_PID"
  WINE_ENV_XVFB_PID=""
}

# The screen Xvfb gives the programs: width x height x depth.
WINE_ENV_SCREEN=${WINE_ENV_SCREEN:-1920x1080x24}

# Starts the display and waits until it answers.
wine_env_start_display() {
  local status=0
  xvfb_start "$1" "$WINE_ENV_SCREEN" wine-env || status=$?
  WINE_ENV_XVFB_PID=$XVFB_PID
  return $status
}

# The settings every Wine run of the clock shares, the tests' and the demo's alike: no
# Mono or Gecko installer prompts, no debug noise, a 64-bit prefix.
wine_env_settings() {
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEDEBUG=-all
  export WINEARCH=win64
}

# wine_env_create_prefix <log>: builds the prefix $WINEPREFIX names and gives it the
# registry settings the clock runs under.
wine_env_create_prefix() {
  local log=$1
  mkdir -p "$WINEPREFIX"
  if ! timeout 300 wine wineboot -i >"$log" 2>&1; then
    wine_env_log "wineboot failed:"; cat "$log" >&2
    return 1
  fi
  # Unmanaged windows: Wine draws the clock's frame itself, so no window manager wraps
  # the round window in a frame of its own, and hiding a window does not wait for a
  # window manager that may not be there.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$log" 2>&1
  # The menu's Chinese captions: Wine links its UI fonts to "SimSun", which Linux does
  # not have; a free CJK font stands in for it.
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v SimSun /t REG_SZ \
    /d 'WenQuanYi Micro Hei' /f >>"$log" 2>&1
  # wineboot returns before the prefix's background processes settle.
  timeout 120 wine cmd /c exit 0 >/dev/null 2>&1 || true
}

# Creates a fresh prefix under <dir>/prefix and keeps its wine server running until
# wine_env_stop, so each program start does not pay for a new server.
wine_env_start_prefix() {
  local dir=$1
  export WINEPREFIX="$dir/prefix"
  wine_env_settings
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wine_env_create_prefix "$dir/wineboot.log"
}

# wine_env_restart_display <width>x<height>x<depth>: ends the prefix's programs and the
# display, and goes on under the same prefix on a new display of that size, for
# scenarios that need another screen. Wine reads the screen's size when its programs
# start, so nothing of the old display carries over.
wine_env_restart_display() {
  WINE_ENV_SCREEN=$1
  timeout 20 wineserver -k 2>/dev/null || true
  timeout 20 wineserver -w 2>/dev/null || true
  wine_env_kill_pid "$WINE_ENV_XVFB_PID"
  WINE_ENV_XVFB_PID=""
  wine_env_start_display "$WINE_ENV_STATE"
  wineserver -p
}

# wine_env_managed_by_openbox: from here on openbox manages Wine's windows, as on a
# user's desktop: the prefix's windows become managed and openbox runs on the display
# (with an empty configuration: no binding can catch a test's click). The prefix's
# programs end first, so the tray starts again managed. openbox ends with the others.
wine_env_managed_by_openbox() {
  local dir=$WINE_ENV_STATE/openbox i pid
  timeout 20 wineserver -k 2>/dev/null || true
  timeout 20 wineserver -w 2>/dev/null || true
  wineserver -p
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d Y /f >/dev/null 2>&1
  mkdir -p "$dir/xdg-config"
  cat >"$dir/rc.xml" <<'RC'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
RC
  XDG_CONFIG_HOME="$dir/xdg-config" openbox --sm-disable --config-file "$dir/rc.xml" \
    >"$dir/openbox.log" 2>&1 &
  pid=$!
  WINE_ENV_EXTRA_PIDS+=("$pid")
  for i in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  wine_env_log "openbox did not start:"; cat "$dir/openbox.log" >&2
  return 1
}

# wine_env_observed <command...>: runs a command that starts Windows programs with the
# X side's observer (tests/linux/observer.py) beside it on this display, which the
# programs ask for what the screen shows: VELMORA_OBSERVER holds its port on 127.0.0.1.
# Its complaints go to observer.log in the state folder. Without an observer the command
# still runs, and its captures fail saying so.
WINE_ENV_OBSERVER=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tests/linux/observer.py
wine_env_observed() {
  local dir pid port="" rc=0
  dir=$(mktemp -d "$WINE_ENV_STATE/observer.XXXXXX")
  /usr/bin/python3 "$WINE_ENV_OBSERVER" "$dir/port" >>"$WINE_ENV_STATE/observer.log" 2>&1 &
  pid=$!
  for _ in $(seq 200); do
    port=$(cat "$dir/port" 2>/dev/null || true)
    [ -z "$port" ] || break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$port" ] || wine_env_log "the observer did not start (see $WINE_ENV_STATE/observer.log)"
  VELMORA_OBSERVER=$port "$@" || rc=$?
  own_kill_pid "$pid"
  rm -rf "$dir"
  return "$rc"
}

# wine_env_start <state-dir>: display and prefix; installs the cleanup trap.
wine_env_start() {
  mkdir -p "$1"
  WINE_ENV_STATE=$(cd "$1" && pwd)  # Wine wants an absolute WINEPREFIX
  trap 'wine_env_stop' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  wine_env_start_display "$WINE_ENV_STATE"
  wine_env_start_prefix "$WINE_ENV_STATE"
}
