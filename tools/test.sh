#!/bin/bash
# Installs what is missing, builds every tree and runs every test: the Wine
# suite (64-bit programs, each test program on a virtual display of its own)
# and the host suite (sanitizers, fuzz targets). The 32-bit programs are
# compiled only, beside the Wine suite. Prints the time of each step.
# Before all that, the includes are checked against the layers
# (tools/check-includes.py, docs/architecture.md).
#   tools/test.sh                    everything
#   BW_FUZZ_SECONDS=300 tools/test.sh   longer fuzz runs (60 s each by default)
set -euo pipefail
source "$(dirname "$0")/env.sh"
# The layers first: a wrong-way include fails the run before anything builds.
"$BW_ROOT/tools/check-includes.py" "$BW_ROOT"
"$BW_ROOT/tools/setup.sh"
"$BW_ROOT/tools/build.sh" win64
echo "time: build win64 $SECONDS s"

# The Wine suite runs its test programs side by side, each in a slot of its
# own (tools/wine-test.sh: a display and a copy of the prepared prefix), as
# many at once as there are cores (BW_WINE_JOBS). A slot ends its servers
# when its test ends; these are what a test ended by its time-out leaves, in
# the slots that no test holds now.
wine_jobs=${BW_WINE_JOBS:-$(nproc)}
export BW_WINE_SLOTS=${BW_WINE_SLOTS:-$wine_jobs}
cleanup() {
  # Nothing here may change the run's exit status: a slot whose servers are
  # already gone is the usual case.
  set +e
  local lock slot
  for lock in "$BW_BUILD"/wine-slots/*.lock; do
    [ -f "$lock" ] || continue
    slot=${lock%.lock}
    (
      flock -n 9 || exit 0
      if [ -d "$slot/prefix" ]; then WINEPREFIX="$slot/prefix" wineserver -k 2>/dev/null; fi
      if [ -f "$slot/xvfb.pid" ] && grep -qs Xvfb "/proc/$(cat "$slot/xvfb.pid")/cmdline"; then
        kill "$(cat "$slot/xvfb.pid")" 2>/dev/null
      fi
      exit 0
    ) 9>"$lock"
  done
}
trap cleanup EXIT

status=0
summary=()
failures=$(mktemp)
note_result() {
  local log=$1
  if ! grep -q "100% tests passed" "$log"; then
    status=1
    # What failed, in a few lines, for the end of the output: a reader who
    # sees only its start and its end still learns which check broke.
    {
      sed -n '/The following tests FAILED/,/^$/p' "$log"
      grep -E -A6 ': Failure$|Killed|wine-run: killed|\*\*\*(Timeout|Exception)| crashed: exception| ended as hung' "$log" |
        grep -v -E '^\[ +(OK|RUN) +\]'
      grep -E '^\[  FAILED  \]' "$log" | sort -u
    } >>"$failures" || true  # a pattern that finds nothing must not end the run
  fi
  summary+=("$(grep -E "tests passed|tests failed" "$log" | tail -1)")
}
run_suite() {
  local name=$1 dir=$2 jobs=$3
  shift 3
  echo "test: $name suite"
  local log start=$SECONDS
  log=$(mktemp)
  if ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$log"; then :; fi
  note_result "$log"
  rm -f "$log"
  echo "time: $name suite $((SECONDS - start)) s"
}

# The Wine suite, and the 32-bit and host trees built meanwhile at the
# lowest priority: the window tests leave part of the cores' time idle (an
# eighth on 2 cores, more on 8) while they wait for the programs they drive,
# and the build takes it (on 2 cores these two trees were a quarter of the
# whole run, one step after another). The window tests wait for each step of
# a program for a few seconds at most, so no new test program starts while
# the machine's load is over three times its cores (BW_WINE_LOAD; the build's
# jobs count in it, as does other work on a shared machine).
other_log=$(mktemp)
(
  start=$SECONDS built=0
  nice -n 19 "$BW_ROOT/tools/build.sh" win32 host || built=$?
  echo "time: build win32 host $((SECONDS - start)) s, beside the Wine suite"
  exit "$built"
) >"$other_log" 2>&1 &
other_pid=$!
run_suite wine "$BW_BUILD/win64" "$wine_jobs" --test-load "${BW_WINE_LOAD:-$(($(nproc) * 3))}"
other_status=0
wait "$other_pid" || other_status=$?
cat "$other_log"
rm -f "$other_log"
if ((other_status)); then
  echo "tests: the 32-bit or host build failed; no host suite" >&2
  exit 1
fi

# Then the host suite, with the fuzz targets beside it: all at once, one
# process each, at the lowest priority, so that they take the time the cores
# would spend idle; their wall time (BW_FUZZ_SECONDS, a minute) hides in the
# host suite's.
fuzz_log=$(mktemp)
fuzz_count=$(ctest --test-dir "$BW_BUILD/host" -N -L fuzz | sed -nE 's/^Total Tests: ([0-9]+)/\1/p')
nice -n 19 ctest --test-dir "$BW_BUILD/host" --output-on-failure -L fuzz -j "${fuzz_count:-1}" >"$fuzz_log" 2>&1 &
fuzz_pid=$!
run_suite host "$BW_BUILD/host" "$(nproc)" -LE fuzz
echo "test: fuzz targets"
wait "$fuzz_pid" || true
cat "$fuzz_log"
note_result "$fuzz_log"
rm -f "$fuzz_log"

passed=0 failed=0
for line in "${summary[@]}"; do
  total=$(sed -nE 's/.*out of ([0-9]+).*/\1/p' <<<"$line")
  bad=$(sed -nE 's/.* ([0-9]+) tests failed.*/\1/p' <<<"$line")
  passed=$((passed + ${total:-0} - ${bad:-0}))
  failed=$((failed + ${bad:-0}))
done
if [ -s "$failures" ]; then
  echo "failures, in short:"
  head -n 120 "$failures"
fi
rm -f "$failures"
echo "tests: $passed passed, $failed failed"
echo "time: all $SECONDS s"
exit $status
