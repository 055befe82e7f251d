#!/usr/bin/env bash
# Tests of the Windows packages under Wine. Builds them (scripts/package.sh windows)
# and the checker velmora_package_check.exe, then, on a private virtual display:
#   - in a fresh prefix, the installer: silent install, its files, shortcuts and
#     Uninstall key, the clock started as its shortcut starts it, an install over a
#     running clock, a silent uninstall, and a second round into a folder of the
#     user's with the sign-in shortcut;
#   - in another fresh prefix, the portable zip: unpacked, the clock starts from it.
# Ends with one line "N passed, N failed, N passed on retry" (nothing runs twice here).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh windows >/dev/null
scripts/setup.sh package >/dev/null

# shellcheck source=scripts/lib/harness.sh
. scripts/lib/harness.sh
harness_init test-package
pass() { harness_pass "$@"; }
fail() { harness_fail "$@"; }
check() { harness_check "$@"; }  # check <name> <why it failed> <command...>
give_up() { harness_give_up "$@"; }
# pairs_equal a1 b1 [a2 b2...]: every pair is equal.
pairs_equal() { while [ $# -ge 2 ]; do [ "$1" = "$2" ] || return 1; shift 2; done; }

scripts/package.sh windows || give_up "packages build" "scripts/package.sh windows failed"
cmake --build --preset windows -j2 --target velmora_package_check ||
  give_up "checker builds" "velmora_package_check did not build"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
setup=$root/build/package/velmora-$version-setup.exe
zip=$root/build/package/velmora-$version-win64.zip
exe=$root/build/windows/platform/win32/velmora.exe
checker=$root/build/windows/tests/wine/velmora_package_check.exe
for f in "$setup" "$zip" "$exe" "$checker"; do
  [ -f "$f" ] || give_up "packages build" "missing $f"
done

# Each run has its own folder (prefixes, outputs, results), so runs at the same time
# never share a prefix; folders of runs that are gone are removed.
state=$root/build/package-test/run-$$
mkdir -p "$root/build/package-test"
for old in "$root"/build/package-test/run-*; do
  [ -d "$old" ] || continue
  kill -0 "${old##*-}" 2>/dev/null || rm -rf "$old"
done
mkdir -p "$state"
HARNESS_LOG=$state/results.log
: >"$HARNESS_LOG"

# --- The exe as shipped: one static exe that needs system DLLs only ---------------

imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort)
# advapi32: the stack protector's guard is seeded from the system's random numbers
# (RtlGenRandom). wtsapi32: the session's lock and unlock notices (part of Windows since XP).
others=$(grep -vxE 'kernel32\.dll|user32\.dll|gdi32\.dll|shell32\.dll|comdlg32\.dll|msvcrt\.dll|advapi32\.dll|wtsapi32\.dll' \
           <<<"$imports" || true)
check "the exe imports system DLLs only" "also imports: $(tr '\n' ' ' <<<"$others")" [ -z "$others" ]

# --- Hardening and version information, as Windows shows them ----------------------

# DYNAMIC_BASE (ASLR), HIGH_ENTROPY_VA (64-bit ASLR) and NX_COMPAT (DEP) in the header.
dll_chars=$(( $(/usr/bin/python3 tests/wine/pe_version_info.py "$exe" | sed -n 's/^DllCharacteristics=//p') ))
check "the exe asks for ASLR, high-entropy ASLR and DEP" "DllCharacteristics $(printf '%#x' "$dll_chars")" \
  [ $(( dll_chars & 0x160 )) -eq $(( 0x160 )) ]
# The exe is stripped, and the program brings its own stack protector runtime: the
# clock's libraries, beside it, show that their code checks the guard and calls the
# checked copies; the exe, that their failure handlers are in.
lib_refs=$(for a in "$root"/build/windows/core/libvelmora_core.a "$root"/build/windows/clock/libvelmora_clock.a \
             "$root"/build/windows/platform/win32/libvelmora_win32.a; do
             x86_64-w64-mingw32-nm "$a" 2>/dev/null
           done | sed -n 's/^ *U //p' | sort | uniq -c)
check "the clock's code is built with the stack protector (it checks the guard)" \
  "no reference to __stack_chk_guard in its libraries" grep -qw __stack_chk_guard <<<"$lib_refs"
check "the clock's code is built with _FORTIFY_SOURCE (it calls the checked copies)" \
  "no reference to __memcpy_chk in its libraries" grep -qw __memcpy_chk <<<"$lib_refs"
failure_handlers_in() { grep -qa 'stack smashing detected' "$exe" && grep -qa 'buffer overflow detected' "$exe"; }
check "the exe carries the stack protector's and _FORTIFY_SOURCE's failure handlers" \
  "no failure message in it" failure_handlers_in
# Trap: libssp's own runtime seeds the guard through CryptoAPI, which under Wine loads a
# whole cryptographic provider (GnuTLS, p11-kit and its modules) for the clock's life.
functions=$(x86_64-w64-mingw32-objdump -p "$exe" | grep -oE 'SystemFunction036|CryptAcquireContext[AW]' | sort -u)
seeded_by_rtlgenrandom() {
  grep -qx SystemFunction036 <<<"$functions" && ! grep -q CryptAcquireContext <<<"$functions"
}
check "the stack guard is seeded with RtlGenRandom, not a CryptoAPI provider" \
  "imports: $(tr '\n' ' ' <<<"$functions")" seeded_by_rtlgenrandom

# check_version_info <name> <file> <FileDescription> <InternalName> <OriginalFilename>:
# the strings Properties > Details and Installed apps show, one publisher everywhere.
check_version_info() {
  local name=$1 file=$2 fields got want
  fields=$(/usr/bin/python3 tests/wine/pe_version_info.py "$file" 2>&1) || true
  field() { sed -n "s/^$1=//p" <<<"$fields"; }
  got="$(field CompanyName)|$(field LegalCopyright)|$(field FileDescription)|$(field InternalName)|$(field OriginalFilename)"
  want="the Velmora developers|Copyright (c) the Velmora developers|$3|$4|$5"
  check "$name's version information" "reads \"$got\", expected \"$want\"" [ "$got" = "$want" ]
}
check_version_info velmora.exe "$exe" "Velmora desktop clock" velmora velmora.exe
check_version_info "the setup" "$setup" "Velmora setup program" velmora-setup "velmora-$version-setup.exe"

# --- The setup as built: 64-bit, and no administrator rights asked for ---------------

is_pe64() { x86_64-w64-mingw32-objdump -f "$1" | grep -q 'file format pei-x86-64'; }
check "the setup is a 64-bit program" "$(x86_64-w64-mingw32-objdump -f "$setup" | grep format)" \
  is_pe64 "$setup"
# Wine grants whatever a manifest asks for, so the request itself is what can be checked.
check "the setup's manifest runs it as the invoking user" "no asInvoker level in its manifest" \
  grep -qa 'level="asInvoker"' "$setup"

# --- The zip's contents (the Wine part comes last) ---------------------------------

name=velmora-$version
listing=$(unzip -Z1 "$zip" | sort)
want=$(printf '%s\n' "$name/" "$name/LICENSE.txt" "$name/README.txt" "$name/aquarius.bmp" \
         "$name/velmora.exe" | sort)
check "the zip holds exactly velmora-$version/ and its four files" \
  "it holds: $(tr '\n' ' ' <<<"$listing")" [ "$listing" = "$want" ]

mkdir -p "$state/unzipped"
unzip -q "$zip" -d "$state/unzipped"
unpacked=$state/unzipped/$name
check "the zip's exe is the built exe, unchanged" "it differs" cmp -s "$exe" "$unpacked/velmora.exe"
check "the zip's picture is resources/aquarius.bmp" "it differs" \
  cmp -s resources/aquarius.bmp "$unpacked/aquarius.bmp"
# Every line, empty ones too, ends with CR LF.
crlf_only() { [ -s "$1" ] && ! grep -qE $'[^\r]$|^$' "$1"; }
for f in README.txt LICENSE.txt; do
  check "the zip's $f has Windows line ends" "some line ends without CR" crlf_only "$unpacked/$f"
done
check "the zip's LICENSE.txt is the MIT licence of the Velmora developers" "wrong text" \
  grep -q 'Copyright (c) the Velmora developers' "$unpacked/LICENSE.txt"
# The readme explains the menu by its Chinese captions, so they must survive intact.
readme_names_menu() {
  local caption
  for caption in "${HARNESS_MENU_CAPTIONS[@]}"; do
    grep -qF "$caption" "$1" || return 1
  done
}
check "the zip's README.txt names the menu's captions" "a caption is missing or garbled" \
  readme_names_menu "$unpacked/README.txt"
# The clock has no minimise button and no system menu: nothing a user could do.
check "the zip's README.txt promises no minimising" "it speaks of minimising" \
  bash -c "! grep -qi 'minimi' '$unpacked/README.txt'"

# --- Under Wine ----------------------------------------------------------------------

# shellcheck source=scripts/lib/wine-env.sh
. scripts/lib/wine-env.sh
start=$(date +%s)
wine_env_start "$state/installer"
trap 'wine_env_stop; rm -rf "$state"/*/prefix' EXIT
# Trap: creating a shortcut makes Wine's menu builder write a desktop entry into the
# Linux user's own menus; nothing of a test may land outside its prefix.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
echo "test-package: display $DISPLAY, prefix ready in $(( $(date +%s) - start )) s"

# run_wine <output name> <program> <args...>: runs a Windows program to its end; its
# output goes to a file, because a program it starts (the clock) may hold a pipe open.
run_wine() {
  local out=$state/$1.out; shift
  timeout 120 wine "$@" >"$out" 2>&1
}

# checker <mode> <name> <args...>: the checker's PASS and FAIL lines count; it sets
# clock_pid after a start. The observer beside it captures the screen for it.
clock_pid=""
checker() {
  local out=$state/checker.out rc=0 p f
  wine_env_observed timeout 120 wine "$checker" "$@" >"$out" 2>>"$state/checker.stderr" || rc=$?
  tr -d '\r' <"$out" | grep -E '^(PASS|FAIL) ' | tee -a "$HARNESS_LOG" || true
  clock_pid=$(tr -d '\r' <"$out" | sed -n 's/^pid=//p')
  p=$(tr -d '\r' <"$out" | grep -c '^PASS ' || true)
  f=$(tr -d '\r' <"$out" | grep -c '^FAIL ' || true)
  HARNESS_PASSED=$((HARNESS_PASSED + p))
  HARNESS_FAILED=$((HARNESS_FAILED + f))
  if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then fail "checker $1 $2" "ended with code $rc"; fi
}

win_var() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
unix_path() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }
lower() { tr '[:upper:]' '[:lower:]' <<<"$1"; }

# reg_data <key> <value name>: the value's data as `reg query` prints it ("" when the
# key or value is missing); value names are matched without regard to case.
reg_data() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 \{4\}REG_[A-Z]* \{4\}//Ip"
}
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora'
reg_value() { reg_data "$uninstall_key" "$1"; }
key_present() { wine reg query "$uninstall_key" >/dev/null 2>&1; }
key_absent() { ! key_present; }

# check_link <name> <.lnk> <install folder (Windows path)>: the shortcut starts
# velmora.exe from the install folder.
check_link() {
  local name=$1 lnk=$2 dir=$3 fields target workdir
  if [ ! -f "$lnk" ]; then fail "$name" "no $lnk"; return; fi
  fields=$(/usr/bin/python3 tests/wine/shell_link.py "$lnk") || { fail "$name" "unreadable"; return; }
  target=$(sed -n 's/^target=//p' <<<"$fields")
  workdir=$(sed -n 's/^workdir=//p' <<<"$fields")
  check "$name" "target \"$target\", working folder \"$workdir\"" \
    pairs_equal "$(lower "$target")" "$(lower "$dir\\velmora.exe")" "$(lower "$workdir")" "$(lower "$dir")"
}

installed_files=(velmora.exe aquarius.bmp LICENSE.txt uninstall.exe)
all_there() { local f; for f in "${installed_files[@]}"; do [ -f "$1/$f" ] || return 1; done; }
none_there() { local f; for f in "${installed_files[@]}"; do [ ! -e "$1/$f" ] || return 1; done; }

# uninstall <install folder, Unix>: runs the quiet uninstall command. The uninstaller
# copies itself away and returns at once; its copy does the work, so wait for the
# uninstaller itself to disappear.
uninstall() {
  run_wine uninstall "$1/uninstall.exe" /S || true
  for _ in $(seq 300); do
    [ -e "$1/uninstall.exe" ] || break
    sleep 0.1
  done
  # The key goes last.
  for _ in $(seq 50); do key_present || break; sleep 0.1; done
}

local_app=$(win_var LOCALAPPDATA)
inst_win="$local_app\\Programs\\Velmora"
inst=$(unix_path "$inst_win")
# Trap: Wine spells the folder "StartUp"; on Linux the case matters, so the shell's
# own record of its folders names them.
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
programs=$(unix_path "$(reg_data "$shell_folders" Programs)")
startup=$(unix_path "$(reg_data "$shell_folders" Startup)")
if [ -z "$programs" ] || [ -z "$startup" ]; then
  give_up "the prefix's shell folders" "no Programs or Startup folder"
fi

echo "==> the installer refuses a folder holding files of the same names that are the user's"
mine_win='C:\Mine'
mine=$(unix_path "$mine_win")
mkdir -p "$mine"
printf 'my own licence\r\n' >"$mine/LICENSE.txt"
rc=0; run_wine install-mine "$setup" /S "/D=$mine_win" || rc=$?
check "silent install into a folder with the user's LICENSE.txt ends with an error status" \
  "code $rc" [ "$rc" -ne 0 ]
check "the user's LICENSE.txt is untouched and nothing is installed beside it" \
  "folder holds: $(ls -A "$mine" | tr '\n' ' ')" \
  pairs_equal "$(cat "$mine/LICENSE.txt")" $'my own licence\r' "$(ls -A "$mine")" LICENSE.txt
check "a refused install writes no Uninstall entry" "the key exists" key_absent

echo "==> the installer, default folder"
rc=0; run_wine install "$setup" /S || rc=$?
check "silent install ends with code 0" "code $rc" [ "$rc" -eq 0 ]
check "silent install puts the files into $inst_win" "missing in $inst: $(ls "$inst" 2>&1 | tr '\n' ' ')" \
  all_there "$inst"
check "the installed exe is the built exe" "it differs" cmp -s "$exe" "$inst/velmora.exe"
check_version_info "the uninstaller" "$inst/uninstall.exe" "Velmora uninstaller" uninstall uninstall.exe
check_link "the Start-menu shortcut starts velmora.exe in the install folder" \
  "$programs/Velmora.lnk" "$inst_win"
check "no sign-in shortcut unless asked for" "$startup/Velmora.lnk exists" \
  [ ! -e "$startup/Velmora.lnk" ]

declare -A want_values=(
  [DisplayName]="Velmora"
  [DisplayVersion]="$version"
  [Publisher]="the Velmora developers"
  [DisplayIcon]="$inst_win\\velmora.exe,0"
  [InstallLocation]="$inst_win"
  [UninstallString]="\"$inst_win\\uninstall.exe\""
  [QuietUninstallString]="\"$inst_win\\uninstall.exe\" /S"
  [NoModify]="0x1"
  [NoRepair]="0x1"
)
for v in DisplayName DisplayVersion Publisher DisplayIcon InstallLocation UninstallString \
         QuietUninstallString NoModify NoRepair; do
  got=$(reg_value "$v")
  check "Uninstall key: $v" "reads \"$got\", expected \"${want_values[$v]}\"" \
    [ "$got" = "${want_values[$v]}" ]
done
size_kb=$(( $(reg_value EstimatedSize) ))
files_kb=$(( ($(cat "$inst"/{velmora.exe,aquarius.bmp,LICENSE.txt} | wc -c) + 1023) / 1024 ))
near_files_kb() { [ "$size_kb" -ge "$files_kb" ] && [ "$size_kb" -le $((files_kb + 8)) ]; }
check "Uninstall key: EstimatedSize is the files' size in KB" \
  "reads $size_kb, the files take $files_kb KB" near_files_kb

# Run again by hand, the setup offers the earlier install's folder as it is written.
checker folderpage "installing again by hand" "$setup" "$inst_win"

# Started as the shortcut starts it: its target in its working folder.
link_fields=$(/usr/bin/python3 tests/wine/shell_link.py "$programs/Velmora.lnk" || true)
link_target=$(sed -n 's/^target=//p' <<<"$link_fields")
link_dir=$(sed -n 's/^workdir=//p' <<<"$link_fields")
checker start "started from the Start-menu shortcut" "$link_target" "$link_dir"
first_pid=$clock_pid

echo "==> installing again over a running clock"
rc=0; run_wine reinstall "$setup" /S || rc=$?
check "installing over a running clock ends with code 0" "code $rc" [ "$rc" -eq 0 ]
if [ -n "$first_pid" ]; then checker ended "installing over a running clock" "$first_pid"; fi
check "the files are in place after installing again" "missing" all_there "$inst"
checker start "started again after installing again" "$link_target" "$link_dir"
second_pid=$clock_pid

echo "==> silent uninstall with the clock running"
uninstall "$inst"
if [ -n "$second_pid" ]; then checker ended "uninstall" "$second_pid"; fi
check "uninstall removes the files and the folder" "left: $(ls -A "$inst" 2>&1 | tr '\n' ' ')" \
  [ ! -e "$inst" ]
check "uninstall removes the Start-menu shortcut" "still there" [ ! -e "$programs/Velmora.lnk" ]
check "uninstall removes the Uninstall key" "still there" key_absent

echo "==> the installer, a folder of the user's, with the sign-in shortcut"
custom_win='C:\Clocks\Velmora'
custom=$(unix_path "$custom_win")
rc=0; run_wine install-custom "$setup" /S /STARTUP "/D=$custom_win" || rc=$?
check "/STARTUP /D= install ends with code 0" "code $rc" [ "$rc" -eq 0 ]
check "/D= puts the files into $custom_win" "missing" all_there "$custom"
check "/D= leaves the default folder alone" "it exists" [ ! -e "$inst" ]
check "/D= is the InstallLocation" "reads \"$(reg_value InstallLocation)\"" \
  [ "$(reg_value InstallLocation)" = "$custom_win" ]
check_link "/D=: the Start-menu shortcut starts velmora.exe in that folder" \
  "$programs/Velmora.lnk" "$custom_win"
check_link "/STARTUP: the sign-in shortcut starts velmora.exe in that folder" \
  "$startup/Velmora.lnk" "$custom_win"
rc=0; run_wine reinstall-custom "$setup" /S || rc=$?
check "installing again keeps the folder and the sign-in shortcut" \
  "code $rc, folder \"$(reg_value InstallLocation)\", sign-in shortcut $(ls "$startup" 2>&1 | tr '\n' ' ')" \
  pairs_equal "$rc" 0 "$(reg_value InstallLocation)" "$custom_win" "$(test -f "$startup/Velmora.lnk" && echo yes)" yes

printf 'my notes\r\n' >"$custom/notes.txt"
uninstall "$custom"
check "uninstall removes its own files" "left: $(ls -A "$custom" 2>&1 | tr '\n' ' ')" none_there "$custom"
check "uninstall keeps the user's file and so the folder" "notes.txt is gone" [ -f "$custom/notes.txt" ]
check "uninstall removes the sign-in shortcut" "still there" [ ! -e "$startup/Velmora.lnk" ]
check "uninstall removes the Start-menu shortcut from the custom install" "still there" \
  [ ! -e "$programs/Velmora.lnk" ]
check "uninstall removes the Uninstall key of the custom install" "still there" key_absent

echo "==> a second install into another folder replaces the first"
rc=0; run_wine install-again "$setup" /S || rc=$?
other_win='C:\Clocks\Other'
other=$(unix_path "$other_win")
rc2=0; run_wine install-other "$setup" /S "/D=$other_win" || rc2=$?
check "installing into another folder ends with code 0" "codes $rc, $rc2" pairs_equal "$rc" 0 "$rc2" 0
check "the new folder holds the install" "missing in $other" all_there "$other"
check "the earlier install's folder is gone" "left: $(ls -A "$inst" 2>&1 | tr '\n' ' ')" [ ! -e "$inst" ]
check "one Uninstall entry, for the new folder" "InstallLocation \"$(reg_value InstallLocation)\"" \
  [ "$(reg_value InstallLocation)" = "$other_win" ]
check_link "one Start-menu shortcut, to the new folder" "$programs/Velmora.lnk" "$other_win"
uninstall "$other"
check "uninstalling the second install leaves nothing" \
  "folder: $(ls -A "$other" 2>&1 | tr '\n' ' '); shortcut: $(ls "$programs" | tr '\n' ' ')" \
  pairs_equal "$(test -e "$other" && echo there)" "" "$(test -e "$programs/Velmora.lnk" && echo there)" ""
check "uninstalling the second install removes the Uninstall key" "still there" key_absent

echo "==> the portable zip, in a fresh prefix"
# This prefix's wine server and every program in it end; the display stays.
timeout 20 wineserver -k 2>/dev/null || true
timeout 20 wineserver -w 2>/dev/null || true
rm -rf "$WINEPREFIX"
wine_env_start_prefix "$state/zip"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
portable=$WINEPREFIX/drive_c/Portable\ Apps
mkdir -p "$portable"
unzip -q "$zip" -d "$portable"
checker start "started from the unpacked zip" "C:\\Portable Apps\\$name\\velmora.exe" \
  "C:\\Portable Apps\\$name"

echo "test-package: $(( $(date +%s) - start )) s under Wine; log $HARNESS_LOG"
harness_summary
