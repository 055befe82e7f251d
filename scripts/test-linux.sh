#!/usr/bin/env bash
# End-to-end tests of the real Linux clock (the `linux` preset's velmora) on a private
# Xvfb display with openbox and a private D-Bus session bus. The test plays the desktop
# panel on that bus (a status-notifier watcher with a host) and, in one group, runs
# trayer as an XEmbed tray instead. Ends with one line
# "N passed, N failed, N passed on retry" (no group runs twice here; the third counts
# groups in which a step was done again).
#
# For work on the harness itself the programs can be given instead of built:
#   VELMORA_LINUX_EXE=... VELMORA_FACE=... scripts/test-linux.sh
# and VELMORA_LINUX_ONLY="session dialogs" runs only the named groups (--groups lists
# them; tests/linux/scenarios.py defines them). The groups xfce, lxqt, tint2, plasma,
# gnome, screen and wayland run the clock in real desktops, each on a display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh linux-test >/dev/null

# Debian's python3 has the D-Bus and X modules; one from elsewhere on PATH may not.
scenarios=(/usr/bin/python3 tests/linux/scenarios.py)

# shellcheck source=scripts/lib/harness.sh
. scripts/lib/harness.sh
harness_init test-linux
# The groups are the ones scenarios.py defines, in its order.
read -ra groups <<<"$("${scenarios[@]}" --groups || true)"
[ "${#groups[@]}" -gt 0 ] || harness_give_up "scenarios.py lists its groups" "it did not run"
harness_choose_groups VELMORA_LINUX_ONLY "${groups[@]}"
if [ "${1:-}" = --groups ]; then echo "${HARNESS_GROUPS[*]}"; exit 0; fi

[ -n "${VELMORA_LINUX_EXE:-}" ] || harness_build linux
[ -n "${VELMORA_FACE:-}" ] || harness_build debug velmora-face
harness_program exe "${VELMORA_LINUX_EXE:-}" "the velmora program" build/linux/bin/velmora \
  build/linux/platform/qt/velmora build/linux/velmora
harness_program face_tool "${VELMORA_FACE:-}" velmora-face build/debug/tools/velmora-face
harness_program picture "${VELMORA_PICTURE:-}" "the picture" resources/aquarius.bmp

# A folder per run (display log, fixtures, captures, the clock's log); folders of runs
# that are gone are removed, the results of this one stay.
state=$(harness_run_folder "$root/build/linux-test")
mkdir -p "$state/work" "$state/out"
HARNESS_LOG=$state/results.log
: >"$HARNESS_LOG"

# shellcheck source=scripts/lib/linux-session.sh
. scripts/lib/linux-session.sh
start=$(date +%s)
linux_session_start "$state" || harness_give_up "a private desktop starts" "see $state"
echo "test-linux: display $DISPLAY with openbox and a private session bus"

# Each group runs once: its PASS and FAIL lines count. The timeout only ends a group
# that hangs: on a busy machine the dialogs group alone has taken five minutes.
for group in "${HARNESS_GROUPS[@]}"; do
  harness_wanted "$group" || continue
  echo "==> $group"
  harness_once "$group" timeout 900 "${scenarios[@]}" "$group" --exe "$exe" \
    --face-tool "$face_tool" --picture "$picture" --fixtures "$root/tests/wine/fixtures" \
    --work "$state/work" --out "$state/out" 2>>"$state/scenarios.stderr"
done

echo "test-linux: $(( $(date +%s) - start )) s; log $HARNESS_LOG, captures in $state/out"
harness_summary
