#!/usr/bin/env bash
# End-to-end tests of the real Linux clock (the `linux` preset's velmora) on a private
# Xvfb display with openbox and a private D-Bus session bus. The test plays the desktop
# panel on that bus (a status-notifier watcher with a host) and, in one group, runs
# trayer as an XEmbed tray instead. Ends with one line "N passed, N failed".
#
# For work on the harness itself the programs can be given instead of built:
#   VELMORA_LINUX_EXE=... VELMORA_FACE=... scripts/test-linux.sh
# and VELMORA_LINUX_ONLY="session dialogs" runs only the named groups. The groups xfce,
# lxqt, tint2, plasma, gnome, screen and wayland run the clock in real desktops, each on
# a display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh linux-test >/dev/null

fail_early() {
  echo "test-linux: $1" >&2
  echo "0 passed, 1 failed"
  exit 1
}

find_built() {  # the first existing file among the arguments
  local f
  for f in "$@"; do [ -f "$f" ] && { echo "$f"; return 0; }; done
  return 1
}

if [ -z "${VELMORA_LINUX_EXE:-}" ]; then
  { cmake --preset linux >/dev/null && cmake --build --preset linux -j2; } ||
    fail_early "the linux preset did not build"
fi
if [ -z "${VELMORA_FACE:-}" ]; then
  { cmake --preset debug >/dev/null && cmake --build --preset debug -j2 --target velmora-face; } ||
    fail_early "velmora-face did not build"
fi
exe=${VELMORA_LINUX_EXE:-$(find_built build/linux/bin/velmora build/linux/platform/qt/velmora \
                                      build/linux/velmora || true)}
face_tool=${VELMORA_FACE:-build/debug/tools/velmora-face}
picture=${VELMORA_PICTURE:-resources/aquarius.bmp}
for f in "$exe" "$face_tool" "$picture"; do
  [ -n "$f" ] && [ -f "$f" ] || fail_early "missing ${f:-the velmora program}"
done
exe=$(realpath "$exe"); face_tool=$(realpath "$face_tool"); picture=$(realpath "$picture")

# A folder per run (display log, fixtures, captures, the clock's log); folders of runs
# that are gone are removed, the results of this one stay.
mkdir -p build/linux-test
for old in build/linux-test/run-*; do
  [ -d "$old" ] || continue
  kill -0 "${old##*-}" 2>/dev/null || rm -rf "$old"
done
state=$root/build/linux-test/run-$$
mkdir -p "$state/work" "$state/out"

# shellcheck source=scripts/lib/linux-session.sh
. scripts/lib/linux-session.sh
start=$(date +%s)
linux_session_start "$state" || fail_early "no private desktop (see $state)"
echo "test-linux: display $DISPLAY with openbox and a private session bus"

passed=0
failed=0
log=$state/results.log
: >"$log"

wanted() { [ -z "${VELMORA_LINUX_ONLY:-}" ] || [[ " $VELMORA_LINUX_ONLY " == *" $1 "* ]]; }

# Runs one group of scenarios; its PASS/FAIL lines count, and a group that dies without
# reporting a failure counts as one. Debian's python3 has the D-Bus and X modules.
run_group() {
  local group=$1 limit=${2:-300} out rc=0 t0=$SECONDS p f
  wanted "$group" || return 0
  echo "==> $group"
  out=$(timeout "$limit" /usr/bin/python3 tests/linux/scenarios.py "$group" --exe "$exe" \
          --face-tool "$face_tool" --picture "$picture" --fixtures "$root/tests/wine/fixtures" \
          --work "$state/work" --out "$state/out" 2>>"$state/scenarios.stderr") || rc=$?
  printf '%s\n' "$out" | tee -a "$log"
  echo "($group: $((SECONDS - t0)) s)"
  p=$(printf '%s\n' "$out" | grep -c '^PASS ' || true)
  f=$(printf '%s\n' "$out" | grep -c '^FAIL ' || true)
  if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then
    echo "FAIL $group: ended with status $rc (see $state/scenarios.stderr)" | tee -a "$log"
    f=1
  fi
  passed=$((passed + p))
  failed=$((failed + f))
}

run_group session
run_group dialogs
run_group xembed
run_group notray
run_group startup-errors
run_group nodisplay
run_group timezone
run_group xfce 420
run_group lxqt
run_group tint2
run_group screen
run_group wayland
run_group plasma 600
run_group gnome 600

echo "test-linux: $(( $(date +%s) - start )) s; log $log, captures in $state/out"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
