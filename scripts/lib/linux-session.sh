# shellcheck shell=bash
# A private desktop for running the Linux clock: an Xvfb display whose number the server
# picks itself (-displayfd), a D-Bus session bus of its own and, if asked, openbox as the
# window manager. Source this file, then call linux_session_start <state-dir> [--no-wm];
# linux_session_stop runs from the EXIT trap it installs.
#
# Everything started here is ended by its own process id, so other displays and buses on
# the machine are never touched.

LINUX_SESSION_XVFB_PID=""
LINUX_SESSION_WM_PID=""
LINUX_SESSION_EXTRA_PIDS=()
DBUS_SESSION_BUS_PID=""

linux_session_log() { echo "linux-session: $*" >&2; }

# shellcheck source=scripts/lib/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

linux_session_kill_pid() { own_kill_pid "$1"; }

linux_session_stop() {
  local pid
  for pid in "${LINUX_SESSION_EXTRA_PIDS[@]}"; do linux_session_kill_pid "$pid"; done
  LINUX_SESSION_EXTRA_PIDS=()
  linux_session_kill_pid "$LINUX_SESSION_WM_PID"
  LINUX_SESSION_WM_PID=""
  # dbus-launch forked the bus daemon away from this shell: it is no child to wait for.
  if [ -n "$DBUS_SESSION_BUS_PID" ]; then
    kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
    DBUS_SESSION_BUS_PID=""
  fi
  linux_session_kill_pid "$LINUX_SESSION_XVFB_PID"
  LINUX_SESSION_XVFB_PID=""
}

# Remembers a process started on the session, so linux_session_stop ends it first.
linux_session_track() { LINUX_SESSION_EXTRA_PIDS+=("$1"); }

linux_session_start_display() {
  local status=0
  xvfb_start "$1" 1920x1080x24 linux-session || status=$?
  LINUX_SESSION_XVFB_PID=$XVFB_PID
  return $status
}

linux_session_start_bus() {
  local out
  out=$(dbus-launch --sh-syntax) || { linux_session_log "dbus-launch failed"; return 1; }
  DBUS_SESSION_BUS_ADDRESS=$(printf '%s\n' "$out" | sed -n "s/^DBUS_SESSION_BUS_ADDRESS='\(.*\)';$/\1/p")
  DBUS_SESSION_BUS_PID=$(printf '%s\n' "$out" | sed -n 's/^DBUS_SESSION_BUS_PID=\([0-9]*\);$/\1/p')
  if [ -z "$DBUS_SESSION_BUS_ADDRESS" ] || [ -z "$DBUS_SESSION_BUS_PID" ]; then
    linux_session_log "dbus-launch gave no bus: $out"
    return 1
  fi
  export DBUS_SESSION_BUS_ADDRESS
}

# openbox with its own empty configuration folder, so a user's settings never change what
# the tests see; it is up once it names itself on the root window.
# Its configuration has no mouse or key bindings: a stray click on the desktop would open
# openbox's root menu, which holds the pointer and keyboard until it is dismissed. Moves
# asked for by programs (_NET_WM_MOVERESIZE) and minimising need no binding.
# Trap: openbox now and then fails to open a display that has just started answering;
# a second try gets it.
linux_session_start_wm() {
  local dir=$1 i try
  mkdir -p "$dir/xdg-config"
  cat >"$dir/openbox-rc.xml" <<'RC'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
RC
  for try in 1 2 3; do
    XDG_CONFIG_HOME="$dir/xdg-config" openbox --sm-disable --config-file "$dir/openbox-rc.xml" \
      >"$dir/openbox.log" 2>&1 &
    LINUX_SESSION_WM_PID=$!
    for i in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      kill -0 "$LINUX_SESSION_WM_PID" 2>/dev/null || break
      sleep 0.1
    done
    linux_session_kill_pid "$LINUX_SESSION_WM_PID"
    sleep 0.5
  done
  linux_session_log "openbox did not start:"; cat "$dir/openbox.log" >&2
  return 1
}

# linux_session_start <state-dir> [--no-wm]: display, bus and window manager, and the
# environment that makes Qt talk X11 on them; installs the cleanup trap.
linux_session_start() {
  local dir=$1
  mkdir -p "$dir"
  trap 'linux_session_stop' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
  export XDG_SESSION_TYPE=x11
  export XDG_RUNTIME_DIR=$(cd "$dir" && pwd)/runtime
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  linux_session_start_display "$dir"
  linux_session_start_bus
  [ "${2:-}" = --no-wm ] || linux_session_start_wm "$dir"
}
