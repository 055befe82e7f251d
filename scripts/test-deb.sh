#!/usr/bin/env bash
# Tests the Debian package of the Linux clock where it can: as root (CI). Installs it
# with its dependencies, checks its files, starts the program the way its desktop entry
# says (its Exec in its Path) on a private display and sees the face with no error box,
# then purges it (apt-get purge, which runs dpkg --purge) and checks that none of its files is left. Ends with one line
# "N passed, N failed"; elsewhere it says it was skipped. It also judges the package as
# a distribution would: lintian, hardening-check on the program, the AppStream metainfo,
# the desktop entry and the manual page.
#   VELMORA_DEB=... VELMORA_FACE=... scripts/test-deb.sh   to test a given package
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ "$(id -u)" -ne 0 ]; then
  echo "test-deb: skipped (installing a package needs root)"
  echo "0 passed, 0 failed"
  exit 0
fi
if dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q 'install ok installed'; then
  echo "test-deb: skipped (velmora is installed on this machine; it is left alone)"
  echo "0 passed, 0 failed"
  exit 0
fi

passed=0
failed=0
check() {  # check <name> <command...>: one PASS or FAIL line
  local name=$1; shift
  if "$@" >>"$state/checks.log" 2>&1; then
    echo "PASS $name"; passed=$((passed + 1))
  else
    echo "FAIL $name"; failed=$((failed + 1))
  fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

deb=${VELMORA_DEB:-}
if [ -z "$deb" ]; then
  scripts/package-deb.sh || { echo "FAIL the package builds"; failed=1; finish; }
  deb=$(ls -t build/package/velmora_*_"$(dpkg --print-architecture)".deb | head -1)
fi
deb=$(realpath "$deb")
if [ -z "${VELMORA_FACE:-}" ]; then
  cmake --preset debug >/dev/null && cmake --build --preset debug -j2 --target velmora-face >/dev/null
fi
face_tool=$(realpath "${VELMORA_FACE:-build/debug/tools/velmora-face}")

state=$root/build/deb-test
rm -rf "$state"
mkdir -p "$state/out"

# Trap: other package installs may hold dpkg's lock for a while; apt-get waits for it
# (then runs dpkg --purge itself), where dpkg alone fails at once.
apt() { DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600 "$@"; }

# A package left installed by a failed run would stay on the machine: purge on every exit.
purged=false
purge() { $purged || apt purge velmora >>"$state/purge.log" 2>&1 || true; }
trap purge EXIT

# --- The package as Debian's tools judge it ------------------------------------------
scripts/setup.sh linux-test >/dev/null
# no_tags <file>: lintian (or appstreamcli) reported no error and no warning.
no_tags() { ! grep -E '^[EW]: ' "$1"; }
lintian -EvIL +pedantic "$deb" >"$state/lintian.log" 2>&1 || true
check "lintian: no error or warning (pedantic, see lintian.log)" no_tags "$state/lintian.log"

check "the package installs with its dependencies" apt install "$deb"
dpkg -L velmora >"$state/files" 2>/dev/null || true

app_id=org.velmora.Velmora
entry=/usr/share/applications/$app_id.desktop
metainfo=/usr/share/metainfo/$app_id.metainfo.xml
# Trap: Debian 12's C start files (crt1.o, crti.o) carry no IBT/SHSTK property, so the
# linker drops CET's marker from every program made there, /usr/bin/ls included, and
# hardening-check's "Control flow integrity" line reads "no" whatever the flags. Its
# other lines must pass; that -fcf-protection was used shows in the branch targets
# (endbr64) the compiler put into the program's own functions.
check "hardening-check: PIE, stack protector, fortify, RELRO, BIND_NOW" \
  hardening-check --nocfprotection /usr/bin/velmora
check "the program was built with -fcf-protection (endbr64 in its code)" \
  bash -c "objdump -d --no-show-raw-insn /usr/bin/velmora | grep -q endbr64"
appstreamcli validate --no-net "$metainfo" >"$state/appstream.log" 2>&1 || echo "E: exit status $?" >>"$state/appstream.log"
check "appstreamcli validate --no-net: no error or warning" no_tags "$state/appstream.log"
check "the metainfo launches the installed desktop entry" \
  grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo"
check "desktop-file-validate: the entry is valid, without a remark" \
  bash -c "out=\$(desktop-file-validate '$entry' 2>&1) && [ -z \"\$out\" ]"
check "the manual page velmora(1) formats without a warning" \
  bash -c "test -f /usr/share/man/man1/velmora.1.gz &&
           out=\$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l /usr/share/man/man1/velmora.1.gz 2>&1 >/dev/null) &&
           [ -z \"\$out\" ]"
check "the copyright file is machine-readable (DEP-5)" \
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  /usr/share/doc/velmora/copyright
check "bin/velmora is installed and executable" test -x /usr/bin/velmora
check "the picture is installed in share/velmora" test -s /usr/share/velmora/aquarius.bmp
check "the desktop entry is installed" test -f "$entry"
for line in "Type=Application" "Name=Velmora" "Exec=velmora" "Path=/usr/share/velmora" \
            "Icon=velmora" "Categories=Utility;Clock;" "Keywords=clock;time;analogue;analog;"; do
  check "the desktop entry says $line" grep -qxF "$line" "$entry"
done
for size in 16 20 24 32 48; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/velmora.png
  check "the ${size} x ${size} icon is a PNG of that size" \
    bash -c "[ \"\$(identify -format '%m %wx%h' '$icon')\" = 'PNG ${size}x${size}' ]"
done

# Start it the way a menu would: the entry's command, in the entry's folder.
exec_cmd=$(sed -n 's/^Exec=//p' "$entry")
work_dir=$(sed -n 's/^Path=//p' "$entry")
(
  # shellcheck source=scripts/lib/linux-session.sh
  . scripts/lib/linux-session.sh
  linux_session_start "$state" >/dev/null
  /usr/bin/python3 tests/linux/scenarios.py installed --exe "$exec_cmd" --work "$work_dir" \
    --out "$state/out" --face-tool "$face_tool" --picture "$work_dir/aquarius.bmp" \
    --fixtures "$root/tests/wine/fixtures" 2>>"$state/scenarios.stderr"
) >"$state/installed.log" || true
cat "$state/installed.log"
passed=$((passed + $(grep -c '^PASS ' "$state/installed.log" || true)))
failed=$((failed + $(grep -c '^FAIL ' "$state/installed.log" || true)))
grep -q '^PASS ' "$state/installed.log" ||
  { echo "FAIL the installed clock ran (see $state)"; failed=$((failed + 1)); }

check "the package purges" apt purge velmora
purged=true
check "dpkg no longer knows the package" \
  bash -c "! dpkg-query -W -f='\${Status}' velmora 2>/dev/null | grep -q installed"
left=""
while read -r f; do
  [ -f "$f" ] || [ -L "$f" ] && left="$left $f"
done <"$state/files"
case "$left" in
  "") check "none of its files is left" true ;;
  *) echo "left:$left" >&2; check "none of its files is left" false ;;
esac
check "the desktop entry is gone" test ! -e "$entry"
finish
