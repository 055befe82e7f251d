#!/usr/bin/env bash
# Builds the clock and shows it. For now: renders the face at the current time.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh native
cmake --preset release >/dev/null
cmake --build --preset release --target velmora-face
mkdir -p out
build/release/tools/velmora-face --out out/face.ppm
echo "The clock's face at the current time: out/face.ppm"
