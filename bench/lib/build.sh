# shellcheck shell=bash
# bench_build <preset> [target...]: configures and builds a preset for a benchmark,
# quietly when it works. Benchmarks started side by side build the same folders: each
# build waits for the other's to end (a lock in the build folder), and a build that
# fails shows its output instead of ending the benchmark without a word.
bench_build() {
  local preset=$1 log
  shift
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  local builds
  builds=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build
  mkdir -p "$builds"
  log=$(mktemp)
  # shellcheck disable=SC2016  # the inner shell expands them
  if ! flock "$builds/.bench-build.lock" sh -c 'cmake --preset "$1" && shift && cmake --build --preset "$@"' \
    sh "$preset" "$preset" -j2 "${targets[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "the $preset preset did not build" >&2
    return 1
  fi
  rm -f "$log"
}
