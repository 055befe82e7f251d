#!/usr/bin/env bash
# Composing the clock face beside a memcpy of the same surface, as one ratio.
# Builds the release preset (benchmarks on, no sanitizers) and prints, for the display
# scales 1, 1.5 and 2 (each against a copy of its own surface),
#   compose vs memcpy at scale S: R x (compose C ns, memcpy M ns)
# from the fastest batch of each, measured alternately in one run: absolute times on
# a shared machine are noisy, the ratio much less so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh native
# shellcheck source=bench/lib/build.sh
. bench/lib/build.sh
bench_build release velmora_bench
build/release/bench/velmora_bench --benchmark_filter='^BM_ComposeVsMemcpy' \
  --benchmark_format=csv 2>/dev/null |
  awk -F, '
    { gsub(/"/, "") }
    /^name,/ { for (i = 1; i <= NF; i++) col[$i] = i; next }
    /BM_ComposeVsMemcpy/ {
      split($col["name"], part, "/")
      printf "compose vs memcpy at scale %g: %.2f x (compose %.0f ns, memcpy %.0f ns)\n",
             part[2] / 100, $col["compose_vs_memcpy"], $col["compose_ns"], $col["memcpy_ns"]
      found = 1
    }
    END { exit found ? 0 : 1 }'
