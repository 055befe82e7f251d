#!/usr/bin/env bash
# Builds the release packages into build/package/.
#   scripts/package.sh [windows|linux|all]        (default all)
#   windows: velmora-<version>-win64.zip, a folder velmora-<version>/ to unpack
#            anywhere, and velmora-<version>-setup.exe, a per-user installer (NSIS);
#   linux:   whatever scripts/package-deb.sh makes, when that script exists.
# The version is the CMake project version, read from the configured build.
# Every file in them carries the time SOURCE_DATE_EPOCH names (the last commit's
# unless the caller set it), so two builds of one commit give the same bytes;
# scripts/check-reproducible.sh shows that they do.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=scripts/lib/source-date-epoch.sh
. scripts/lib/source-date-epoch.sh
# zip stores local times: the same everywhere only in one zone.
export TZ=UTC

what=${1:-all}
case "$what" in
  windows | linux | all) ;;
  *) echo "usage: $0 [windows|linux|all]" >&2; exit 64 ;;
esac

out=$root/build/package

# project_version <build dir>: the version project() set, as the cache records it.
project_version() {
  local v
  v=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")
  [ -n "$v" ] || { echo "package: no project version in $1/CMakeCache.txt" >&2; return 1; }
  echo "$v"
}

# to_crlf <file>: the file with Windows line ends, for Notepad and friends.
to_crlf() { sed 's/\r$//; s/$/\r/' "$1"; }

package_windows() {
  scripts/setup.sh windows >/dev/null
  scripts/setup.sh package >/dev/null
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j2 --target velmora

  local build=$root/build/windows version
  version=$(project_version "$build")
  local name=velmora-$version
  # The files as they go into both packages, beside the build that made the exe.
  local stage_root=$build/package-stage
  local stage=$stage_root/$name
  rm -rf "$stage_root"
  mkdir -p "$stage"
  cp "$build/platform/win32/velmora.exe" resources/aquarius.bmp "$stage/"
  to_crlf LICENSE >"$stage/LICENSE.txt"
  # The readme names the menu's Chinese captions: UTF-8 with a byte-order mark, which
  # every Notepad reads as UTF-8 (older ones guess the ANSI code page without it).
  { printf '\xef\xbb\xbf'; to_crlf resources/installer/portable-readme.txt; } |
    sed "s/@VERSION@/$version/" >"$stage/README.txt"
  # The installer's page picture goes in as a file too (NSIS unpacks it at run time).
  cp resources/installer/wizard.bmp "$stage_root/wizard.bmp"
  # The zip's entries and the installer's files keep their times: the commit's, not
  # the checkout's or the build's.
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    find "$stage_root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  fi

  # The zip: the folder and its four files, no extra attributes, the same order
  # every time.
  local zip=$out/$name-win64.zip
  rm -f "$zip"
  (cd "$stage_root" && zip -q -X "$zip" "$name/" "$name/velmora.exe" "$name/aquarius.bmp" \
                              "$name/LICENSE.txt" "$name/README.txt")
  echo "package: $zip"

  # The installer ships the same exe, picture and licence; the readme is the zip's.
  local setup=$out/$name-setup.exe
  local quad=$version
  while [ "$(tr -cd . <<<"$quad" | wc -c)" -lt 3 ]; do quad=$quad.0; done
  rm -f "$setup"
  makensis -V2 -NOCD \
    -DVERSION="$version" -DVERSION_QUAD="$quad" -DSTAGE="$stage" -DOUTFILE="$setup" \
    -DICON="$root/resources/velmora.ico" -DWIZARD_BITMAP="$stage_root/wizard.bmp" \
    resources/installer/velmora.nsi
  echo "package: $setup"
}

# The Debian package is another script's business; it is called when it is there.
package_linux() {
  if [ -x scripts/package-deb.sh ]; then
    scripts/package-deb.sh
  elif [ "$what" = linux ]; then
    echo "package: no Linux package yet (scripts/package-deb.sh does not exist)" >&2
    return 1
  else
    echo "package: skipping the Linux package (no scripts/package-deb.sh)"
  fi
}

mkdir -p "$out"
case "$what" in
  windows) package_windows ;;
  linux) package_linux ;;
  all) package_windows; package_linux ;;
esac
