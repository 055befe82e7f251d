#!/usr/bin/env bash
# Builds the Linux clock (the `linux` preset) and writes its Debian package,
# build/package/velmora_<version>_amd64.deb, with CPack; dpkg-shlibdeps computes the
# package's dependencies from the libraries the program links. Time stamps come from
# SOURCE_DATE_EPOCH (the last commit's time unless set), so the package is the same
# byte for byte wherever and whenever one commit is built.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/source-date-epoch.sh
. scripts/lib/source-date-epoch.sh

scripts/setup.sh linux-test >/dev/null
cmake --preset linux >/dev/null
cmake --build --preset linux -j2
mkdir -p build/package
cpack --config build/linux/CPackConfig.cmake -G DEB -B build/package >build/package/cpack.log 2>&1 ||
  { cat build/package/cpack.log >&2; exit 1; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/linux/CPackConfig.cmake)
deb=build/package/velmora_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "package-deb: CPack wrote no $deb" >&2; cat build/package/cpack.log >&2; exit 1; }
rm -rf build/package/_CPack_Packages
echo "package-deb: $deb"
dpkg-deb --field "$deb" Package Version Depends
