#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all
# of them are already there.
# Usage: scripts/setup.sh [native|windows|linux|linux-test|package|bench|reproducible|all]
# (bench: the peers bench/decode.sh compares the bitmap reader with; reproducible: what
# scripts/check-reproducible.sh needs; neither is part of all)
set -euo pipefail

what=${1:-all}
# clang's runtime library (sanitizers, libFuzzer) is added below, of clang's own version.
native=(cmake ninja-build g++ clang clang-format googletest libgtest-dev libbenchmark-dev imagemagick
        libpng-dev scdoc)
windows=(cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth x11-utils xdotool imagemagick
         fonts-wqy-microhei fonts-wine x11-apps openbox python3 python3-xlib)
# scripts/package.sh: the Windows installer (makensis) and the portable zip.
package=(nsis zip)
# The native Linux clock (Qt 6) and what runs it on a private display: a window
# manager, a session bus for the status-notifier tray, and the screenshot tools.
# scdoc writes the manual pages.
linux=(cmake ninja-build g++ qt6-base-dev libxcb1-dev libxcb-shape0-dev xvfb xauth openbox dbus-x11 x11-utils
       imagemagick fonts-wqy-microhei scdoc)
bench=(cmake ninja-build g++ libbenchmark-dev libstb-dev python3-pil time)
# Besides those, the Linux program's end-to-end tests, its benchmark and its .deb: a D-Bus
# client for playing the panel, an X client for reading the screen and window shapes, an
# XEmbed tray, xdotool, xclock to compare with, xrdb for the display scale, dpkg-shlibdeps for the package's
# dependencies, libpng for its PNG icons and the system zone (/etc/localtime, which the
# time zone test binds over); the package's judges: lintian, hardening-check
# (devscripts), appstreamcli and desktop-file-validate, and man; and the desktops the
# clock is tried in: xfce4-panel with xfwm4, lxqt-panel, tint2, weston, KDE Plasma with
# kwin_x11 and GNOME Shell with the AppIndicator extension (about 500 packages).
linux_test=(python3-dbus-next python3-xlib trayer xdotool x11-apps x11-xserver-utils dpkg-dev libpng-dev
            qt6-wayland tzdata lintian devscripts appstream desktop-file-utils man-db
            xfce4-panel xfwm4 lxqt-panel tint2 weston
            plasma-workspace plasma-desktop kwin-x11 gnome-shell gnome-shell-extension-appindicator)
# scripts/check-reproducible.sh: builds the packages twice and shows any difference.
reproducible=(git diffoscope-minimal)

case "$what" in
  native) wanted=("${native[@]}") ;;
  windows) wanted=("${windows[@]}") ;;
  linux) wanted=("${linux[@]}") ;;
  linux-test) wanted=("${linux[@]}" "${linux_test[@]}") ;;
  package) wanted=("${package[@]}") ;;
  bench) wanted=("${bench[@]}") ;;
  reproducible) wanted=("${reproducible[@]}") ;;
  all) wanted=("${native[@]}" "${windows[@]}" "${linux[@]}" "${linux_test[@]}" "${package[@]}") ;;
  *) echo "usage: $0 [native|windows|linux|linux-test|package|bench|reproducible|all]" >&2; exit 64 ;;
esac

not_installed() {  # those of the packages given that are not installed
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
  done
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
updated=0
install() {
  echo "Installing: $*"
  [ $updated -eq 1 ] || $sudo apt-get -o DPkg::Lock::Timeout=900 update -q
  updated=1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q \
    --no-install-recommends "$@"
}

mapfile -t missing < <(not_installed "${wanted[@]}")
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}"

# clang and its runtime library as a matching pair: the runtime is packaged per version
# (libclang-rt-N-dev), and one of another version leaves the sanitizer and fuzz builds
# unable to link. N is that of the clang the package "clang" brought.
if printf '%s\n' "${wanted[@]}" | grep -qx clang; then
  major=$(dpkg-query -W -f='${Depends}' clang | grep -o 'clang-[0-9]\+' | head -n1 | cut -d- -f2)
  [ -n "$major" ] || { echo "setup: cannot tell which clang the package clang brings" >&2; exit 1; }
  mapfile -t missing < <(not_installed "libclang-rt-$major-dev")
  [ ${#missing[@]} -eq 0 ] || install "${missing[@]}"
fi
