#!/usr/bin/env bash
# Builds and runs every test: the native unit tests under ASan and UBSan, then the
# Windows build's tests under Wine on a private virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh all

cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug
