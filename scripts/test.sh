#!/usr/bin/env bash
# Builds and runs every test: the native unit tests under ASan and UBSan, the fuzz
# target for a bounded time, the Windows build's tests under Wine on a private virtual
# display, the Windows packages (installer and zip) under Wine, the Linux program's tests
# on another display, its Debian package (as root), and that the packages build the
# same twice.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh all

status=0
for step in scripts/test-native.sh scripts/test-fuzz.sh scripts/test-wine.sh scripts/test-package.sh \
            scripts/test-linux.sh scripts/test-deb.sh scripts/check-reproducible.sh; do
  [ -x "$step" ] || continue
  echo "==> $step"
  "$step" || { echo "FAILED: $step"; status=1; }
done
exit $status
