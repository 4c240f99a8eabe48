# The test command's stages, sourced by scripts/run-tests.sh and scripts/test-web.sh.
#
#   stage KIND "NAME" COMMAND [ARG...]
#
# runs COMMAND with everything it prints in build/logs/NAME.log and prints one line for it: its
# name, its outcome, how long it took and the closing summary line of its runner. A stage that
# fails prints the whole of its failure below that line (its log without the lines that only
# tell progress: a compiler's percentages, the tests that passed, the fuzzer's new inputs) and
# returns the command's status. KIND says which runner prints what:
#   build   make through cmake --build: no summary; progress lines left out of a failure
#   ctest   ctest: "100% tests passed, 0 tests failed out of N"; passed tests left out
#   node    node --test, a line for each test: its counts; the failing tests it lists at its end
#   fuzz    libFuzzer: "Done N runs in S second(s)"; its progress lines left out
#   plain   any other command: its last line; its whole log on failure
# COMMAND may be a shell function; it runs in a subshell with `set -e`, standard input closed.

STAGE_LOGS="${STAGE_LOGS:-build/logs}"

stage_seconds() {
  local s=$1
  if [ "$s" -ge 60 ]; then printf '%dm %02ds' $((s / 60)) $((s % 60)); else printf '%ds' "$s"; fi
}

# The line that sums a runner's log up.
stage_summary() {
  local kind=$1 log=$2
  case "$kind" in
    ctest) grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 ;;
    node)
      grep -E '^ℹ (tests|pass|fail|cancelled|skipped|todo) [0-9]+$' "$log" |
        sed 's/^ℹ //' | paste -s -d, - | sed 's/,/, /g' ;;
    fuzz) grep -E '^Done [0-9]+ runs in ' "$log" | tail -n 1 ;;
    plain) grep -v '^[[:space:]]*$' "$log" | tail -n 1 ;;
    *) ;;
  esac
}

# The whole of a failure: the log without what only tells progress.
stage_failure() {
  local kind=$1 log=$2
  case "$kind" in
    build) grep -v -E '^\[ *[0-9]+%\] |^Consolidate compiler generated dependencies' "$log" ;;
    ctest)
      grep -v -E '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$' "$log" ;;
    node)
      if grep -q '^✖ failing tests:' "$log"; then
        sed -n '/^✖ failing tests:/,$p' "$log"
      else
        cat "$log"  # it ended before its report: all it said
      fi ;;
    fuzz) grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|INITED|RELOAD|DONE) ' "$log" ;;
    *) cat "$log" ;;
  esac
}

stage() {
  local kind=$1 name=$2
  shift 2
  local slug log start status took summary outcome
  slug="$(printf '%s' "$name" | tr -cs 'A-Za-z0-9' '-' | sed 's/^-//; s/-$//')"
  mkdir -p "$STAGE_LOGS"
  log="$STAGE_LOGS/$slug.log"
  printf '== %-44s ' "$name"
  start=$(date +%s)
  set +e
  (set -e; "$@") >"$log" 2>&1 </dev/null
  status=$?
  set -e
  took="$(stage_seconds $(($(date +%s) - start)))"
  summary="$(stage_summary "$kind" "$log" || true)"  # a log with no summary line has none
  outcome=ok
  [ "$status" -eq 0 ] || outcome=FAILED
  printf '%-6s %7s%s\n' "$outcome" "$took" "${summary:+  $summary}"
  if [ "$status" -ne 0 ]; then
    echo "---- $name failed (status $status); all it printed is in $log"
    stage_failure "$kind" "$log" || true
    echo "---- end of $name"
  fi
  return "$status"
}
