#!/usr/bin/env bash
# End-to-end tests of the real velmora.exe under Wine on a private virtual display.
# Builds the Windows preset (the clock and its test driver) and the native face tool,
# starts Xvfb and a fresh Wine prefix under build/wine-test, runs the driver's
# scenarios and ends with one line "N passed, N failed".
#
# For work on the harness itself the programs can be given instead of built:
#   VELMORA_EXE=... VELMORA_DRIVER=... VELMORA_FACE=... scripts/test-wine.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh windows >/dev/null

find_built() {  # the first existing file among the arguments
  local f
  for f in "$@"; do [ -f "$f" ] && { echo "$f"; return 0; }; done
  return 1
}

if [ -z "${VELMORA_EXE:-}" ] || [ -z "${VELMORA_DRIVER:-}" ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j2
fi
if [ -z "${VELMORA_FACE:-}" ]; then
  cmake --preset debug >/dev/null
  cmake --build --preset debug -j2 --target velmora-face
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

state=$root/build/wine-test
work=$state/run
rm -rf "$work"
mkdir -p "$work"/{good,missing,notbitmap,faces}
cp "$picture" "$work/good/aquarius.bmp"
printf 'This is a text file, not a picture.\r\n' >"$work/notbitmap/aquarius.bmp"

# shellcheck source=scripts/lib/wine-env.sh
. scripts/lib/wine-env.sh
start=$(date +%s)
wine_env_start "$state"
echo "test-wine: display $DISPLAY, prefix ready in $(( $(date +%s) - start )) s"

passed=0
failed=0
log=$state/results.log
: >"$log"

# Runs one driver scenario; its PASS/FAIL lines count, and a driver that dies without
# reporting a failure counts as one.
run_driver() {
  local scenario=$1; shift
  local out rc=0
  out=$(timeout 300 wine "$driver" "$scenario" "$@" 2>>"$state/driver.stderr") || rc=$?
  printf '%s\n' "$out" | tee -a "$log"
  local p f
  p=$(printf '%s\n' "$out" | grep -c '^PASS ' || true)
  f=$(printf '%s\n' "$out" | grep -c '^FAIL ' || true)
  if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then
    echo "FAIL $scenario: driver ended with code $rc" | tee -a "$log"
    f=1
  fi
  passed=$((passed + p))
  failed=$((failed + f))
}

echo "==> start-up, window, tray menu, minimise, exit"
run_driver session "$exe" "$work/good" "$work/capture.ppm" "$work/times.txt"

echo "==> the face on screen against velmora-face"
faces=()
face_error=""
if [ -s "$work/times.txt" ]; then
  while read -r t; do
    t=${t%$'\r'}
    f="$work/faces/face-${t//:/}.ppm"
    if ! "$face_tool" --time "$t" --picture "$work/good/aquarius.bmp" --out "$f" \
         2>>"$state/face-tool.stderr"; then
      face_error="velmora-face failed (see $state/face-tool.stderr)"
      break
    fi
    faces+=("$f")
  done <"$work/times.txt"
else
  face_error="no capture"
fi
if [ -z "$face_error" ]; then
  run_driver compare "$work/capture.ppm" "$state/face-diff.ppm" "${faces[@]}"
else
  echo "FAIL face on screen equals velmora-face: $face_error" | tee -a "$log"
  failed=$((failed + 1))
fi

echo "==> closing the window"
run_driver close "$exe" "$work/good"

echo "==> start without aquarius.bmp"
run_driver missing "$exe" "$work/missing"

echo "==> start with a text file as aquarius.bmp"
run_driver notbitmap "$exe" "$work/notbitmap"

echo "test-wine: $(( $(date +%s) - start )) s under Wine; log $log"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
