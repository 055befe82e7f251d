#!/usr/bin/env bash
# End-to-end tests of the real velmora.exe under Wine on a private virtual display.
# Builds the Windows preset (the clock and its test driver) and the native face tool,
# starts Xvfb and a fresh Wine prefix under build/wine-test, runs the driver's
# scenarios and ends with one line "N passed, N failed".
#
# For work on the harness itself the programs can be given instead of built:
#   VELMORA_EXE=... VELMORA_DRIVER=... VELMORA_FACE=... scripts/test-wine.sh
# and VELMORA_WINE_ONLY="session dialogs" runs only the named groups. The smallscreen
# group runs on a 1280 x 800 display of its own, after the others; wmtray (openbox
# managing Wine's windows) runs last.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh windows >/dev/null

find_built() {  # the first existing file among the arguments
  local f
  for f in "$@"; do [ -f "$f" ] && { echo "$f"; return 0; }; done
  return 1
}

build_failed() {
  echo "test-wine: $1 did not build" >&2
  echo "0 passed, 1 failed"
  exit 1
}
if [ -z "${VELMORA_EXE:-}" ] || [ -z "${VELMORA_DRIVER:-}" ]; then
  { cmake --preset windows >/dev/null && cmake --build --preset windows -j2; } ||
    build_failed "the windows preset"
fi
if [ -z "${VELMORA_FACE:-}" ]; then
  { cmake --preset debug >/dev/null && cmake --build --preset debug -j2 --target velmora-face; } ||
    build_failed velmora-face
fi
exe=${VELMORA_EXE:-$(find_built build/windows/bin/velmora.exe \
                                 build/windows/platform/win32/velmora.exe || true)}
driver=${VELMORA_DRIVER:-$(find_built build/windows/bin/velmora_driver.exe \
                                      build/windows/tests/wine/velmora_driver.exe || true)}
face_tool=${VELMORA_FACE:-build/debug/tools/velmora-face}
picture=${VELMORA_PICTURE:-resources/aquarius.bmp}
for f in "$exe" "$driver" "$face_tool" "$picture"; do
  if [ -z "$f" ] || [ ! -f "$f" ]; then
    echo "test-wine: missing ${f:-velmora.exe or velmora_driver.exe}" >&2
    echo "0 passed, 1 failed"
    exit 1
  fi
done
exe=$(realpath "$exe"); driver=$(realpath "$driver"); face_tool=$(realpath "$face_tool")

# Each run has its own folder (display log, prefix, fixtures, results), so runs started
# at the same time on one machine never share a prefix. Folders of runs that are gone
# are removed; the prefix of this run is removed when it ends, its results stay.
mkdir -p build/wine-test
for old in build/wine-test/run-*; do
  [ -d "$old" ] || continue
  kill -0 "${old##*-}" 2>/dev/null || rm -rf "$old"
done
state=$root/build/wine-test/run-$$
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

passed=0
failed=0
log=$state/results.log
: >"$log"

# Runs one driver scenario once; sets run_passed and run_failed from its PASS/FAIL lines,
# and a driver that dies without reporting a failure counts as one failure.
run_driver_once() {
  local scenario=$1; shift
  local out rc=0 t0=$SECONDS
  # wine_desktop=WxH runs the driver, and the clock it starts, in a Wine virtual desktop
  # of that size, whose screen a program can resize.
  out=$(timeout 300 wine ${wine_desktop:+explorer "/desktop=velmora-test,$wine_desktop"} \
    "$driver" "$scenario" "$@" 2>>"$state/driver.stderr") || rc=$?
  out=$(printf '%s\n' "$out" | tr -d '\r' | sed "s/^\(PASS\|FAIL\) /\1 ${line_prefix:-}/")
  printf '%s\n' "$out" | tee -a "$log"
  echo "($scenario: $((SECONDS - t0)) s)"
  run_passed=$(printf '%s\n' "$out" | grep -c '^PASS ' || true)
  run_failed=$(printf '%s\n' "$out" | grep -c '^FAIL ' || true)
  if [ "$rc" -ne 0 ] && [ "$run_failed" -eq 0 ]; then
    echo "FAIL $scenario: driver ended with code $rc" | tee -a "$log"
    run_failed=1
  fi
  if [ "$rc" -eq 124 ]; then
    # A driver stopped by the timeout may leave a clock holding the mutex.
    wineserver -k 2>/dev/null || true
  fi
}

# Runs one driver scenario and counts its checks. These scenarios drive real windows on
# a shared X server, where a busy machine now and then delays a window past a wait: a
# scenario with failures runs once more from a clean prefix state, and the second run's
# results are the ones counted. Both runs stay in the log; a fault that shows twice in a
# row still fails.
run_driver() {
  local scenario=$1
  run_driver_once "$@"
  if [ "$run_failed" -gt 0 ] && [ "$scenario" != compare ]; then
    echo "RETRY $scenario: $run_failed check(s) failed; running it once more" | tee -a "$log"
    # Ends whatever the failed run left behind (a clock holding the mutex, a box).
    timeout 20 wineserver -k 2>/dev/null || true
    timeout 20 wineserver -w 2>/dev/null || true
    run_driver_once "$@"
  fi
  passed=$((passed + run_passed))
  failed=$((failed + run_failed))
}

# compare_face <name prefix> <capture> <seconds file> <velmora-face options...>: renders
# the face for each second the capture can show and has the driver compare them.
compare_face() {
  local prefix=$1 capture=$2 times=$3; shift 3
  local name="${prefix}face on screen equals velmora-face" faces=() error="" t f
  if [ -s "$times" ] && [ -s "$capture" ]; then
    while read -r t; do
      t=${t%$'\r'}
      f="$work/faces/$(basename "$capture" .ppm)-${t//:/}.ppm"
      if ! "$face_tool" --time "$t" "$@" --out "$f" 2>>"$state/face-tool.stderr"; then
        error="velmora-face failed (see $state/face-tool.stderr)"
        break
      fi
      faces+=("$f")
    done <"$times"
  else
    error="no capture"
  fi
  if [ -z "$error" ]; then
    line_prefix=$prefix run_driver compare "$capture" \
      "$state/$(basename "$capture" .ppm)-screen-face-diff.ppm" "${faces[@]}"
  else
    echo "FAIL $name: $error" | tee -a "$log"
    failed=$((failed + 1))
  fi
}

wanted() { [ -z "${VELMORA_WINE_ONLY:-}" ] || [[ " $VELMORA_WINE_ONLY " == *" $1 "* ]]; }

if wanted session; then
  echo "==> start-up, window, tray menu, minimise, exit"
  run_driver session "$exe" "$work/good" "$work/capture.ppm" "$work/times.txt"
  echo "==> the face on screen against velmora-face"
  compare_face "" "$work/capture.ppm" "$work/times.txt" --picture "$work/good/aquarius.bmp"
fi

if wanted close; then
  echo "==> closing the window"
  run_driver close "$exe" "$work/good"
fi

if wanted minimised; then
  echo "==> start in the minimised show state"
  run_driver minimised "$exe" "$work/good"
fi

if wanted taskbar; then
  echo "==> TaskbarCreated with the icon kept, and after it was removed"
  run_driver taskbar "$exe" "$work/good"
fi

if wanted timezone; then
  echo "==> TZ set far from the system's zone: the face shows the system's local time"
  run_driver timezone "$exe" "$work/good" "$work/tz-capture.ppm" "$work/tz-times.txt"
  compare_face "TZ set: " "$work/tz-capture.ppm" "$work/tz-times.txt" \
    --picture "$work/good/aquarius.bmp"
fi

if wanted timer; then
  echo "==> the system refuses the timer for a while"
  run_driver timer "$exe" "$work/good"
fi

if wanted missing; then
  echo "==> start without aquarius.bmp"
  run_driver missing "$exe" "$work/missing"
fi

if wanted exitbox; then
  echo "==> close while the start-up error box is open"
  run_driver exitbox "$exe" "$work/missing"
fi

if wanted notbitmap; then
  echo "==> start with a text file as aquarius.bmp"
  run_driver notbitmap "$exe" "$work/notbitmap"
fi

if wanted dialogs; then
  echo "==> the menu's dialogs: colour, picture, About"
  cp tests/wine/fixtures/picture.bmp tests/wine/fixtures/icon.ico "$work/"
  mkdir -p "$work/dialogs"
  run_driver dialogs "$exe" "$work/good" "$work/picture.bmp" "$work/icon.ico" "$work/dialogs"
  compare_face "after the colour change: " "$work/dialogs/colour.ppm" \
    "$work/dialogs/colour.txt" --color 00C800 --picture "$work/good/aquarius.bmp"
  compare_face "after the picture change: " "$work/dialogs/picture.ppm" \
    "$work/dialogs/picture.txt" --color 00C800 --picture "$work/picture.bmp"
fi

if wanted preview; then
  echo "==> the picture dialog's preview through a folder with a 10000 x 10000 bitmap"
  mkdir -p "$work/pictures"
  cp "$work/good/aquarius.bmp" "$work/pictures/"
  cp tests/wine/fixtures/picture.bmp "$work/pictures/a-small.bmp"
  run_driver preview "$exe" "$work/pictures"
  rm -rf "$work/pictures"  # the driver wrote the large bitmap sparse; no copy may keep it
fi

if wanted modaltray; then
  echo "==> tray clicks while a box or dialog is open"
  run_driver modaltray "$exe" "$work/good"
fi

if wanted dblclick; then
  echo "==> a double click on the tray icon: real clicks and the shell's notifications"
  run_driver dblclick "$exe" "$work/good"
fi

if wanted altf4; then
  echo "==> a real click on the face, then Alt+F4"
  run_driver altf4 "$exe" "$work/good"
fi

if wanted screenshrink; then
  echo "==> the screen shrinks under the clock and an open box (Wine virtual desktop)"
  wine_desktop=1280x800 run_driver screenshrink "$exe" "$work/good"
fi

# Groups that need another screen run last: the display is started anew for them.
if wanted smallscreen; then
  echo "==> dialogs and boxes on a 1280 x 800 screen"
  wine_env_restart_display 1280x800x24
  cp tests/wine/fixtures/picture.bmp "$work/"
  run_driver smallscreen "$exe" "$work/good" "$work/picture.bmp"
fi

# Last of all: from here on a window manager manages the windows.
if wanted wmtray; then
  echo "==> openbox managing Wine's windows: About closed with Enter, then one click on the icon"
  if wine_env_managed_by_openbox; then
    run_driver menuafterbox "$exe" "$work/good" 5
  else
    echo "FAIL wmtray: openbox did not start" | tee -a "$log"
    failed=$((failed + 1))
  fi
fi

echo "test-wine: $(( $(date +%s) - start )) s under Wine; log $log"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
