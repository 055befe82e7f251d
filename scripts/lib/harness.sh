# shellcheck shell=bash
# What every end-to-end test script shares: the programs it tests (given or built), the
# groups chosen through an environment variable, a folder per run, and the PASS and FAIL
# lines counted into one summary line
#   N passed, N failed, N passed on retry
# CI reads its first part. The third part counts scenarios that passed only through a
# second try: the scenario run again after a failure, or a step inside it done again
# (a scenario prints "RETRIED why" for each: an item chosen again, a program started
# again, a menu waited for until it came back). A fault that comes and goes stays
# visible in every summary.
#
# Source this file, then call harness_init <script name>.

HARNESS_NAME=test
HARNESS_LOG=/dev/null  # the run's results, once its folder exists
HARNESS_PASSED=0
HARNESS_FAILED=0
HARNESS_RETRIED=0
HARNESS_RETRIED_NAMES=()
HARNESS_ONLY=""
HARNESS_GROUPS=()
# What the last attempt of a scenario counted.
HARNESS_RUN_PASSED=0
HARNESS_RUN_FAILED=0
HARNESS_RUN_RETRIES=""  # its RETRIED lines
# Put before the name in every PASS and FAIL line of the next runs (e.g. "TZ set: ").
HARNESS_LINE_PREFIX=""
# Run before a failed scenario runs once more: ends what the failed run left behind.
HARNESS_BEFORE_RETRY=:

harness_init() { HARNESS_NAME=$1; }

harness_say() { echo "$HARNESS_NAME: $*" >&2; }

harness_summary() {
  if [ "$HARNESS_RETRIED" -gt 0 ]; then
    echo "$HARNESS_NAME: passed only when run again: ${HARNESS_RETRIED_NAMES[*]}" |
      tee -a "$HARNESS_LOG"
  fi
  echo "$HARNESS_PASSED passed, $HARNESS_FAILED failed, $HARNESS_RETRIED passed on retry" |
    tee -a "$HARNESS_LOG"
  [ "$HARNESS_FAILED" -eq 0 ]
}

harness_pass() {
  echo "PASS $1" | tee -a "$HARNESS_LOG"
  HARNESS_PASSED=$((HARNESS_PASSED + 1))
}

harness_fail() {
  echo "FAIL $1: ${2:-condition not met}" | tee -a "$HARNESS_LOG"
  HARNESS_FAILED=$((HARNESS_FAILED + 1))
}

# harness_check <name> <why it failed> <command...>: one PASS or FAIL line.
harness_check() {
  local name=$1 why=$2
  shift 2
  if "$@"; then harness_pass "$name"; else harness_fail "$name" "$why"; fi
}

# harness_give_up <name> <why>: a step everything after it needs has failed; it counts
# as one failure and the script ends with its summary.
harness_give_up() {
  harness_fail "$1" "$2"
  harness_summary
  exit 1
}

# harness_first_file <file>...: the first of the files that exists.
harness_first_file() {
  local f
  for f in "$@"; do [ -f "$f" ] && { echo "$f"; return 0; }; done
  return 1
}

# harness_program <variable> <given> <what> <candidate>...: sets the variable to the
# program's absolute path: the one given (an environment variable's value), else the
# first candidate that was built; gives up when there is none.
harness_program() {
  local var=$1 given=$2 what=$3 found
  shift 3
  if [ -n "$given" ]; then
    found=$given
  else
    found=$(harness_first_file "$@") || harness_give_up "$what is there" "none of: $*"
  fi
  [ -f "$found" ] || harness_give_up "$what is there" "no file $found"
  printf -v "$var" '%s' "$(realpath "$found")"
}

# harness_build <preset> [target...]: configures and builds a CMake preset (the named
# targets only, when given), or gives up.
harness_build() {
  local preset=$1 args=()
  shift
  [ $# -eq 0 ] || args=(--target "$@")
  { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j2 "${args[@]}"; } ||
    harness_give_up "the $preset preset builds${1:+ $*}" "the build failed"
}

# harness_choose_groups <variable name> <group>...: the script's groups, in the order
# they run, and the ones the variable names (all when it is empty or unset). A name
# that is no group is an error: a misspelt group must not make a run that tests nothing.
# Groups listed in HARNESS_NAMED_ONLY (set before) run only when the variable names them.
HARNESS_NAMED_ONLY=()
harness_choose_groups() {
  local var=$1 g
  shift
  HARNESS_GROUPS=("$@")
  HARNESS_ONLY=${!var:-}
  for g in $HARNESS_ONLY; do
    [[ " ${HARNESS_GROUPS[*]} " == *" $g "* ]] ||
      harness_give_up "$var names known groups" "no group \"$g\" (groups: ${HARNESS_GROUPS[*]})"
  done
}

# harness_wanted <group>: whether the group runs.
harness_wanted() {
  if [ -z "$HARNESS_ONLY" ]; then
    [[ " ${HARNESS_NAMED_ONLY[*]} " != *" $1 "* ]]
  else
    [[ " $HARNESS_ONLY " == *" $1 "* ]]
  fi
}

# harness_run_folder <base>: a new folder <base>/run-<this shell's id> for this run's
# results; the folders of runs whose shell is gone are removed.
harness_run_folder() {
  local base=$1 old
  mkdir -p "$base"
  for old in "$base"/run-*; do
    [ -d "$old" ] || continue
    kill -0 "${old##*-}" 2>/dev/null || rm -rf "$old"
  done
  mkdir -p "$base/run-$$"
  (cd "$base/run-$$" && pwd)
}

# harness_attempt <name> <command...>: runs a scenario once and counts its PASS and FAIL
# lines into HARNESS_RUN_PASSED and HARNESS_RUN_FAILED; a command that ends with an
# error without reporting a failure counts as one.
harness_attempt() {
  local name=$1 out rc=0 t0=$SECONDS
  shift
  out=$("$@") || rc=$?
  out=$(printf '%s\n' "$out" | tr -d '\r')
  if [ -n "$HARNESS_LINE_PREFIX" ]; then
    out=$(printf '%s\n' "$out" | sed "s/^\(PASS\|FAIL\) /\1 ${HARNESS_LINE_PREFIX//\//\\/}/")
  fi
  printf '%s\n' "$out" | tee -a "$HARNESS_LOG"
  echo "($name: $((SECONDS - t0)) s)" | tee -a "$HARNESS_LOG"
  HARNESS_RUN_PASSED=$(printf '%s\n' "$out" | grep -c '^PASS ' || true)
  HARNESS_RUN_FAILED=$(printf '%s\n' "$out" | grep -c '^FAIL ' || true)
  if [ "$rc" -ne 0 ] && [ "$HARNESS_RUN_FAILED" -eq 0 ]; then
    echo "FAIL $name: ended with status $rc" | tee -a "$HARNESS_LOG"
    HARNESS_RUN_FAILED=1
  fi
  HARNESS_LAST_FAILURES=$(printf '%s\n' "$out" | grep '^FAIL ' || true)
  HARNESS_RUN_RETRIES=$(printf '%s\n' "$out" | grep '^RETRIED ' || true)
}

# harness_count_run <name> <why it needed a retry, or nothing>: adds the last attempt's
# counts; a scenario that passed only through a retry is named in the log with the
# reasons and counted in the summary's "passed on retry".
harness_count_run() {
  local name=$1 why=$2
  [ -z "$HARNESS_RUN_RETRIES" ] || why="${why:+$why$'\n'}$HARNESS_RUN_RETRIES"
  if [ "$HARNESS_RUN_FAILED" -eq 0 ] && [ -n "$why" ]; then
    HARNESS_RETRIED=$((HARNESS_RETRIED + 1))
    HARNESS_RETRIED_NAMES+=("$name")
    {
      echo "PASSED ON RETRY $name:"
      printf '%s\n' "$why" | sed 's/^/  /'
    } | tee -a "$HARNESS_LOG"
  fi
  HARNESS_PASSED=$((HARNESS_PASSED + HARNESS_RUN_PASSED))
  HARNESS_FAILED=$((HARNESS_FAILED + HARNESS_RUN_FAILED))
}

# harness_once <name> <command...>: runs a scenario once and counts it.
harness_once() {
  harness_attempt "$@"
  harness_count_run "$1" ""
}

# harness_scenario <name> <command...>: runs a scenario, and once more when it fails;
# the second run's lines count. A scenario that passes only then counts as passed on
# retry, with the first run's failures in the log; a fault that shows twice fails.
harness_scenario() {
  local name=$1 why=""
  harness_attempt "$@"
  if [ "$HARNESS_RUN_FAILED" -gt 0 ]; then
    why="its first run failed:"$'\n'"$HARNESS_LAST_FAILURES${HARNESS_RUN_RETRIES:+$'\n'$HARNESS_RUN_RETRIES}"
    echo "RETRY $name: $HARNESS_RUN_FAILED check(s) failed; running it once more" |
      tee -a "$HARNESS_LOG"
    "$HARNESS_BEFORE_RETRY"
    harness_attempt "$@"
  fi
  harness_count_run "$name" "$why"
}

# harness_count_file <file>: counts the PASS, FAIL and RETRIED lines a step wrote to a
# file.
harness_count_file() {
  HARNESS_RUN_PASSED=$(grep -c '^PASS ' "$1" || true)
  HARNESS_RUN_FAILED=$(grep -c '^FAIL ' "$1" || true)
  HARNESS_RUN_RETRIES=$(grep '^RETRIED ' "$1" || true)
  harness_count_run "$(basename "$1")" ""
}

# The tray menu's captions, top to bottom, as the tests expect them
# (tests/menu-captions.txt, which the Linux tests and the Wine driver read too): each
# line's item name and its space taken off.
mapfile -t HARNESS_MENU_CAPTIONS <"$(dirname "${BASH_SOURCE[0]}")/../../tests/menu-captions.txt"
HARNESS_MENU_CAPTIONS=("${HARNESS_MENU_CAPTIONS[@]#* }")
