#!/bin/bash
# Installs what is missing, builds every tree and runs every test: the Wine
# suite (64-bit programs, with a virtual display when none is set) and the
# host suite (sanitizers, fuzz targets). The 32-bit build is compiled only.
# Before all that, the includes are checked against the layers
# (tools/check-includes.py, docs/architecture.md).
#   tools/test.sh                    everything
#   BW_FUZZ_SECONDS=300 tools/test.sh   longer fuzz runs (60 s each by default)
set -euo pipefail
source "$(dirname "$0")/env.sh"
# The layers first: a wrong-way include fails the run before anything builds.
"$BW_ROOT/tools/check-includes.py" "$BW_ROOT"
"$BW_ROOT/tools/setup.sh"
"$BW_ROOT/tools/build.sh" win64 win32 host

started_xvfb=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$started_xvfb" ] && kill "$started_xvfb" 2>/dev/null || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  started_xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi
wineserver -p  # one server for the whole run, not one per test program
# Wine's background services start with the first program and keep its output
# open: start them here, detached, or CTest waits for them until its time-out.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

status=0
summary=()
note_result() {
  local log=$1
  if ! grep -q "100% tests passed" "$log"; then status=1; fi
  summary+=("$(grep -E "tests passed|tests failed" "$log" | tail -1)")
}
run_suite() {
  local name=$1 dir=$2
  shift 2
  echo "test: $name suite"
  local log
  log=$(mktemp)
  if ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@" 2>&1 | tee "$log"; then :; fi
  note_result "$log"
  rm -f "$log"
}

# The fuzz targets run all at once, one process each, at the lowest priority
# while the Wine suite runs: that suite mostly waits on Wine and the display,
# so the fuzzers use time the cores would spend idle, and their wall time
# (BW_FUZZ_SECONDS, a minute) hides inside the suite's.
fuzz_log=$(mktemp)
fuzz_count=$(ctest --test-dir "$BW_BUILD/host" -N -L fuzz | sed -nE 's/^Total Tests: ([0-9]+)/\1/p')
nice -n 19 ctest --test-dir "$BW_BUILD/host" --output-on-failure -L fuzz -j "${fuzz_count:-1}" >"$fuzz_log" 2>&1 &
fuzz_pid=$!

run_suite wine "$BW_BUILD/win64"
echo "test: fuzz targets"
wait "$fuzz_pid" || true
cat "$fuzz_log"
note_result "$fuzz_log"
rm -f "$fuzz_log"
run_suite host "$BW_BUILD/host" -LE fuzz

passed=0 failed=0
for line in "${summary[@]}"; do
  total=$(sed -nE 's/.*out of ([0-9]+).*/\1/p' <<<"$line")
  bad=$(sed -nE 's/.* ([0-9]+) tests failed.*/\1/p' <<<"$line")
  passed=$((passed + ${total:-0} - ${bad:-0}))
  failed=$((failed + ${bad:-0}))
done
echo "tests: $passed passed, $failed failed"
exit $status
