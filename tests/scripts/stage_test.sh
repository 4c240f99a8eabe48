#!/usr/bin/env bash
# The test command's stages (scripts/stage.sh), run as the test command runs them (errexit and
# pipefail on): one line each with the outcome and the runner's summary, a failure printed whole
# but for its progress lines, its status kept; a stage that prints nothing is no failure.
# usage: stage_test.sh SOURCE_DIR
set -euo pipefail
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
export STAGE_LOGS="$d/logs"
src="$1"
fail() { echo "FAIL: $*"; exit 1; }
# One stage in a shell of its own with the test command's options.
stage() { bash -c 'set -euo pipefail; . "$0/scripts/stage.sh"; stage "$@"' "$src" "$@"; }

passing_tests() { printf '  Start  1: A.b\n1/1 Test  #1: A.b ....   Passed    0.01 sec\n\n100%% tests passed, 0 tests failed out of 1\n'; }
failing_tests() {
  printf '1/2 Test  #1: A.b ....   Passed    0.01 sec\n2/2 Test  #2: A.c ....***Failed    0.01 sec\nexpected 3, got 4\n'
  printf '\n50%% tests passed, 1 tests failed out of 2\n'
  return 8
}
failing_build() { printf '[ 10%%] Building CXX object x.o\nx.cpp:1:1: error: no\n[ 20%%] Linking\n'; return 2; }
export -f passing_tests failing_tests failing_build

out="$(stage plain "silent" true)" || fail "a silent stage failed: $out"
[[ "$out" =~ ^==\ silent\ +ok\ +0s$ ]] || fail "silent: $out"
out="$(stage ctest "tests" passing_tests)" || fail "passing tests failed: $out"
[[ "$out" == *" ok "*"100% tests passed, 0 tests failed out of 1" ]] || fail "passing: $out"
status=0
out="$(stage ctest "tests" failing_tests)" || status=$?
[ "$status" -eq 8 ] || fail "status $status"
grep -q '^== tests .*FAILED.*50% tests passed, 1 tests failed out of 2$' <<<"$out" || fail "$out"
grep -q '^expected 3, got 4$' <<<"$out" && grep -q 'A.c .*Failed' <<<"$out" || fail "failure not whole: $out"
! grep -q 'A.b .*Passed' <<<"$out" || fail "passed tests printed: $out"
[ -s "$STAGE_LOGS/tests.log" ] || fail "no log"
status=0
out="$(stage build "build" failing_build)" || status=$?
[ "$status" -eq 2 ] && grep -q '^x.cpp:1:1: error: no$' <<<"$out" || fail "build: $out"
! grep -q '%\]' <<<"$out" || fail "progress printed: $out"
echo "the stages print what a person reads"
