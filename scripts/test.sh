#!/usr/bin/env bash
# Builds and runs every test: the native unit tests under ASan and UBSan, the fuzz
# target for a bounded time, the Windows build's tests under Wine on a private virtual
# display, the Windows packages (installer and zip) under Wine, the Linux program's tests
# on another display, its Debian package (as root), and that the packages build the
# same twice.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh all

failed=()
mkdir -p build/test-logs
for step in scripts/test-native.sh scripts/test-fuzz.sh scripts/test-wine.sh scripts/test-package.sh \
            scripts/test-linux.sh scripts/test-deb.sh scripts/check-reproducible.sh; do
  echo "==> $step"
  # A step that cannot run is a failure: a lost or broken script must not pass as done.
  if [ ! -x "$step" ]; then
    echo "FAILED: $step cannot run (missing or not executable)"
    failed+=("$step")
    continue
  fi
  log="build/test-logs/$(basename "$step" .sh).log"
  # Not a pipe into tee: a helper a step leaves running would hold the pipe open and
  # stall the whole run; a process substitution is not waited for.
  "$step" > >(tee "$log") 2>&1 || { echo "FAILED: $step"; failed+=("$step"); }
done
# Said again at the end: a long run's log is often read from its tail only.
if [ ${#failed[@]} -gt 0 ]; then
  echo "test: FAILED steps: ${failed[*]}"
  # The failing checks themselves, whichever step printed them (logs in build/test-logs).
  grep -h -E '^(FAIL|FAILED|ERROR|==[0-9]+==ERROR)' build/test-logs/*.log | tail -n 40 || true
else
  echo "test: every step passed"
fi
[ ${#failed[@]} -eq 0 ]
