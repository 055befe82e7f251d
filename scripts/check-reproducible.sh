#!/usr/bin/env bash
# Shows that the packages are reproducible: builds them twice from the last commit, in
# two fresh clones at different paths and at different times, and compares what
# scripts/package.sh made, byte for byte. Any difference is shown by diffoscope.
#   scripts/check-reproducible.sh [windows|linux|all]      (default all)
# Only committed work is built. The clones and their builds stay under
# build/reproducible/ until the next run; diffoscope's reports too. Ends with one line
# "N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

what=${1:-all}
case "$what" in
  windows | linux | all) ;;
  *) echo "usage: $0 [windows|linux|all]" >&2; exit 64 ;;
esac
scripts/setup.sh reproducible >/dev/null

commit=$(git rev-parse HEAD)
if ! git diff --quiet HEAD; then
  echo "check-reproducible: uncommitted changes are not built; building $commit"
fi

work=$root/build/reproducible
rm -rf "$work"
mkdir -p "$work"

# build <clone folder>: a clone of the commit, its packages built as a user would.
# SOURCE_DATE_EPOCH is left to scripts/package.sh, which takes the commit's time.
build() {
  local src=$1 start
  git clone --quiet --no-checkout "$root" "$src"
  git -C "$src" checkout --quiet --detach "$commit"
  start=$(date +%s)
  (cd "$src" && env -u SOURCE_DATE_EPOCH scripts/package.sh "$what") >"$src.log" 2>&1 ||
    { echo "check-reproducible: the build in $src failed:" >&2; tail -20 "$src.log" >&2; return 1; }
  echo "check-reproducible: built in $src in $(( $(date +%s) - start )) s"
}

first=$work/first/velmora
second=$work/a/second/place/velmora-src
build "$first"
# A different path is not enough on its own: the second build also starts later, in
# another second and, most likely, another minute.
build "$second"

passed=0
failed=0
for f in "$first"/build/package/*.deb "$first"/build/package/*.exe "$first"/build/package/*.zip \
         "$first"/build/windows/platform/win32/velmora.exe; do
  [ -f "$f" ] || continue
  rel=${f#"$first"/}
  other=$second/$rel
  if cmp -s "$f" "$other"; then
    echo "PASS $rel is the same in both builds"
    passed=$((passed + 1))
  else
    report=$work/$(basename "$f").diffoscope.txt
    diffoscope --text "$report" "$f" "$other" >/dev/null 2>&1 || true
    echo "FAIL $rel differs between the builds (diffoscope: $report)"
    head -40 "$report" 2>/dev/null || true
    failed=$((failed + 1))
  fi
done
[ $((passed + failed)) -gt 0 ] || { echo "FAIL no package was built"; failed=1; }
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
