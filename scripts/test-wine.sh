#!/usr/bin/env bash
# End-to-end tests of the real velmora.exe under Wine on a private virtual display.
# Builds the Windows preset (the clock and its test driver) and the native face tool,
# starts Xvfb and a fresh Wine prefix under build/wine-test, runs the driver's
# scenarios and ends with one line "N passed, N failed, N passed on retry".
#
# For work on the harness itself the programs can be given instead of built:
#   VELMORA_EXE=... VELMORA_DRIVER=... VELMORA_FACE=... scripts/test-wine.sh
# and VELMORA_WINE_ONLY="session dialogs" runs only the named groups (--groups lists
# them). The smallscreen group runs on a 1280 x 800 display of its own, after the others;
# scale at 192 dpi, then at 144 dpi on a 1024 x 768 display; wmtray (openbox managing
# Wine's windows) runs last. VELMORA_WINEDEBUG="+event,+menu" traces the driver and the
# clock it starts (into driver.stderr in the run's folder).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh windows >/dev/null

# shellcheck source=scripts/lib/harness.sh
. scripts/lib/harness.sh
harness_init test-wine
harness_choose_groups VELMORA_WINE_ONLY session close minimised taskbar timezone timer missing \
  exitbox notbitmap dialogs preview modaltray dblclick traykeys altf4 fullscreen away screenshrink \
  smallscreen scale wmtray
if [ "${1:-}" = --groups ]; then echo "${HARNESS_GROUPS[*]}"; exit 0; fi

if [ -z "${VELMORA_EXE:-}" ] || [ -z "${VELMORA_DRIVER:-}" ]; then harness_build windows; fi
[ -n "${VELMORA_FACE:-}" ] || harness_build debug velmora-face
harness_program exe "${VELMORA_EXE:-}" velmora.exe build/windows/bin/velmora.exe \
  build/windows/platform/win32/velmora.exe
harness_program driver "${VELMORA_DRIVER:-}" velmora_driver.exe \
  build/windows/bin/velmora_driver.exe build/windows/tests/wine/velmora_driver.exe
harness_program face_tool "${VELMORA_FACE:-}" velmora-face build/debug/tools/velmora-face
harness_program picture "${VELMORA_PICTURE:-}" "the picture" resources/aquarius.bmp
# The backend's in-process checks are built beside the driver.
backend_tests=$(dirname "$driver")/velmora_backend_tests.exe

# Each run has its own folder (display log, prefix, fixtures, results), so runs started
# at the same time on one machine never share a prefix. Folders of runs that are gone
# are removed; the prefix of this run is removed when it ends, its results stay.
state=$(harness_run_folder "$root/build/wine-test")
work=$state/work
mkdir -p "$work"/{good,missing,notbitmap,faces}
cp "$picture" "$work/good/aquarius.bmp"
printf 'This is a text file, not a picture.\r\n' >"$work/notbitmap/aquarius.bmp"

# shellcheck source=scripts/lib/wine-env.sh
. scripts/lib/wine-env.sh
start=$(date +%s)
wine_env_start "$state"
trap 'wine_env_stop; rm -rf "$WINEPREFIX"' EXIT
echo "test-wine: display $DISPLAY, prefix ready in $(( $(date +%s) - start )) s"

HARNESS_LOG=$state/results.log
: >"$HARNESS_LOG"

# Runs the driver once. A driver stopped by the timeout may leave a clock holding the
# mutex, which the next start would take for a running copy. wine_desktop=WxH runs the
# driver, and the clock it starts, in a Wine virtual desktop of that size, whose screen a
# program can resize; program=EXE runs EXE (the backend's checks) in the driver's place.
# The observer beside it captures the screen for the driver, from the X side.
wine_driver() {
  local rc=0
  WINEDEBUG=${VELMORA_WINEDEBUG:-$WINEDEBUG} wine_env_observed timeout 300 wine ${wine_desktop:+explorer "/desktop=velmora-test,$wine_desktop"} \
    "${program:-$driver}" "$@" 2>>"$state/driver.stderr" || rc=$?
  [ "$rc" -ne 124 ] || wineserver -k 2>/dev/null || true
  return "$rc"
}

# Ends whatever a failed run left behind (a clock holding the mutex, a box) before the
# scenario runs again from a clean prefix state.
end_prefix_programs() {
  timeout 20 wineserver -k 2>/dev/null || true
  timeout 20 wineserver -w 2>/dev/null || true
}
HARNESS_BEFORE_RETRY=end_prefix_programs

# run_driver <scenario> <arguments...>: one driver scenario. These drive real windows
# on a shared X server: a scenario with failures runs once more, and one that passes
# only then is reported as such in the log and the summary.
run_driver() { harness_scenario "$1" wine_driver "$@"; }

# compare_face <name prefix> <capture> <seconds file> <velmora-face options...>: the one
# face comparison both suites use (tests/linux/faces.py), of a capture the driver saved
# against velmora-face for each second it can show.
compare_face() {
  local prefix=$1 capture=$2 times=$3; shift 3
  # A comparison of one capture gives the same answer every time: it runs once.
  HARNESS_LINE_PREFIX=$prefix
  harness_once compare /usr/bin/python3 tests/linux/faces.py "$capture" "$times" \
    "$state/$(basename "$capture" .ppm)" "$face_tool" "$@"
  HARNESS_LINE_PREFIX=""
}

if harness_wanted session; then
  echo "==> start-up, window, tray menu, minimise, exit"
  run_driver session "$exe" "$work/good" "$work/capture.ppm" "$work/times.txt"
  echo "==> the face on screen against velmora-face"
  compare_face "" "$work/capture.ppm" "$work/times.txt" --picture "$work/good/aquarius.bmp"
fi

if harness_wanted close; then
  echo "==> closing the window"
  run_driver close "$exe" "$work/good"
fi

if harness_wanted minimised; then
  echo "==> start in the minimised show state"
  run_driver minimised "$exe" "$work/good"
fi

if harness_wanted taskbar; then
  echo "==> TaskbarCreated with the icon kept, and after it was removed"
  run_driver taskbar "$exe" "$work/good"
fi

if harness_wanted timezone; then
  echo "==> TZ set far from the system's zone: the face shows the system's local time"
  run_driver timezone "$exe" "$work/good" "$work/tz-capture.ppm" "$work/tz-times.txt"
  compare_face "TZ set: " "$work/tz-capture.ppm" "$work/tz-times.txt" \
    --picture "$work/good/aquarius.bmp"
fi

if harness_wanted timer; then
  echo "==> the system refuses the timer for a while"
  run_driver timer "$exe" "$work/good"
fi

if harness_wanted missing; then
  echo "==> start without aquarius.bmp"
  run_driver missing "$exe" "$work/missing"
fi

if harness_wanted exitbox; then
  echo "==> close while the start-up error box is open"
  run_driver exitbox "$exe" "$work/missing"
fi

if harness_wanted notbitmap; then
  echo "==> start with a text file as aquarius.bmp"
  run_driver notbitmap "$exe" "$work/notbitmap"
fi

if harness_wanted dialogs; then
  echo "==> the menu's dialogs: colour, picture, About"
  cp tests/wine/fixtures/picture.bmp tests/wine/fixtures/icon.ico "$work/"
  mkdir -p "$work/dialogs"
  run_driver dialogs "$exe" "$work/good" "$work/picture.bmp" "$work/icon.ico" "$work/dialogs"
  compare_face "after the colour change: " "$work/dialogs/colour.ppm" \
    "$work/dialogs/colour.txt" --color 00C800 --picture "$work/good/aquarius.bmp"
  compare_face "after the picture change: " "$work/dialogs/picture.ppm" \
    "$work/dialogs/picture.txt" --color 00C800 --picture "$work/picture.bmp"
fi

if harness_wanted preview; then
  echo "==> the picture dialog's preview through a folder with a 10000 x 10000 bitmap"
  mkdir -p "$work/pictures"
  cp "$work/good/aquarius.bmp" "$work/pictures/"
  cp tests/wine/fixtures/picture.bmp "$work/pictures/a-small.bmp"
  run_driver preview "$exe" "$work/pictures"
  rm -rf "$work/pictures"  # the driver wrote the large bitmap sparse; no copy may keep it
  echo "==> the preview's loader closes its file when a buffer cannot be allocated"
  program=$backend_tests run_driver preview-handles "$root/tests/wine/fixtures"
  echo "==> icons by their images' real sizes, and a bitmap at the bound held reduced"
  program=$backend_tests run_driver preview-bounds "$root/tests/wine/fixtures"
  echo "==> a console, the null device and a pipe given as the picture"
  program=$backend_tests run_driver picture-devices "$root/tests/wine/fixtures"
  echo "==> memory refused, in the system's own words"
  program=$backend_tests run_driver memory-words
fi

if harness_wanted modaltray; then
  echo "==> tray clicks while a box or dialog is open"
  run_driver modaltray "$exe" "$work/good"
  echo "==> a tray menu ended as it opens, not by the user, opens again (at most three times)"
  program=$backend_tests run_driver tray-menu
fi

if harness_wanted dblclick; then
  echo "==> a double click on the tray icon: real clicks and the shell's notifications"
  run_driver dblclick "$exe" "$work/good"
fi

if harness_wanted traykeys; then
  echo "==> the keyboard on the tray icon, as the shell reports it to an icon of version 4"
  run_driver traykeys "$exe" "$work/good"
fi

if harness_wanted altf4; then
  echo "==> a real click on the face, then Alt+F4"
  run_driver altf4 "$exe" "$work/good"
  echo "==> a quick real click on the face, then the pointer moves"
  run_driver quickclick "$exe" "$work/good"
fi

if harness_wanted fullscreen; then
  echo "==> a full-screen window in front: the clock beneath it, then topmost again"
  run_driver fullscreen "$exe" "$work/good"
fi

if harness_wanted away; then
  echo "==> the session locked: no paint; unlocked: the current time"
  run_driver away "$exe" "$work/good" "$work/away-capture.ppm" "$work/away-times.txt"
  compare_face "session locked: " "$work/away-capture.ppm" "$work/away-times.txt" \
    --picture "$work/good/aquarius.bmp"
  echo "==> the session's and the display's notices, in a day's order"
  program=$backend_tests run_driver away-notices
fi

if harness_wanted screenshrink; then
  echo "==> the screen shrinks under the clock and an open box (Wine virtual desktop)"
  wine_desktop=1280x800 run_driver screenshrink "$exe" "$work/good"
fi

# Groups that need another screen run last: the display is started anew for them.
if harness_wanted smallscreen; then
  echo "==> dialogs and boxes on a 1280 x 800 screen"
  wine_env_restart_display 1280x800x24
  cp tests/wine/fixtures/picture.bmp "$work/"
  run_driver smallscreen "$exe" "$work/good" "$work/picture.bmp"
fi

# The display scale: the prefix's dots per inch (LogPixels), which Wine reads when its
# programs start, so the prefix's programs end first.
set_prefix_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  timeout 20 wineserver -k 2>/dev/null || true
  timeout 20 wineserver -w 2>/dev/null || true
}
if harness_wanted scale; then
  echo "==> the clock at 192 dpi, then at 144 dpi on a 1024 x 768 screen"
  screen_before=$WINE_ENV_SCREEN
  set_prefix_dpi 192
  run_driver scale "$exe" "$work/good" 192 "$work/scale192.ppm" "$work/scale192-times.txt"
  compare_face "192 dpi: " "$work/scale192.ppm" "$work/scale192-times.txt" \
    --picture "$work/good/aquarius.bmp" --scale 2
  wine_env_restart_display 1024x768x24
  set_prefix_dpi 144
  run_driver scale "$exe" "$work/good" 144 "$work/scale144.ppm" "$work/scale144-times.txt"
  compare_face "144 dpi: " "$work/scale144.ppm" "$work/scale144-times.txt" \
    --picture "$work/good/aquarius.bmp" --scale 1.5
  set_prefix_dpi 96
  wine_env_restart_display "$screen_before"
fi

# Last of all: from here on a window manager manages the windows.
if harness_wanted wmtray; then
  echo "==> openbox managing Wine's windows: About closed with Enter, then one click on the icon"
  if wine_env_managed_by_openbox; then
    run_driver menuafterbox "$exe" "$work/good" 5
    echo "==> openbox iconifies the clock; the real tray's double click and Show bring it back"
    run_driver iconify "$exe" "$work/good"
    echo "==> a quick real click on the face under openbox, then the pointer moves"
    harness_scenario quickclick-wm wine_driver quickclick "$exe" "$work/good"
  else
    harness_fail wmtray "openbox did not start"
  fi
fi

echo "test-wine: $(( $(date +%s) - start )) s under Wine; log $HARNESS_LOG"
harness_summary
