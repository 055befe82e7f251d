#!/usr/bin/env bash
# Native unit and golden-image tests, warnings as errors, under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug -j2
