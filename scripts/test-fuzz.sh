#!/usr/bin/env bash
# Builds the bitmap reader's fuzz targets with clang (the fuzz preset: libFuzzer, ASan
# and UBSan), the in-memory path's, the file path's and the preview's (icon directories
# and reduced decodes), and runs them one after the other for a bounded time, about a
# minute in all by default (FUZZ_SECONDS=N to change; each target gets a third). The
# seed corpus and the BMP test collection in tests/data/bmpsuite start the search; new
# inputs go to build/fuzz only.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
extra=()
for kind in g q b x; do
  extra+=("tests/data/bmpsuite/$kind")
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target bmp_fuzz bmp_fuzz_repro bmp_file_fuzz bmp_file_fuzz_repro \
  preview_fuzz preview_fuzz_repro

bin=build/fuzz/fuzz
mkdir -p build/fuzz/artifacts

# The reproducers replay the seeds first: a quick sign that the plain build works.
"$bin/bmp_fuzz_repro" fuzz/corpus/bmp >/dev/null
"$bin/bmp_file_fuzz_repro" fuzz/corpus/bmp >/dev/null
"$bin/preview_fuzz_repro" fuzz/corpus/bmp fuzz/corpus/icon >/dev/null

third=$(( (seconds + 2) / 3 ))
for target in bmp_fuzz bmp_file_fuzz preview_fuzz; do
  work=build/fuzz/corpus-${target%_fuzz}
  mkdir -p "$work"
  echo "test-fuzz: $target for ${third}s"
  "$bin/$target" "$work" fuzz/corpus/bmp fuzz/corpus/icon "${extra[@]}" \
    -max_total_time="$third" -max_len=70000 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/artifacts/$target- -print_final_stats=1
done
