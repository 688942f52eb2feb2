#!/bin/bash
# Installs what is missing, builds every tree and runs every test: the Wine
# suite (64-bit programs, with a virtual display when none is set) and the
# host suite (sanitizers, fuzz targets). The 32-bit build is compiled only.
# Before all that, the includes are checked against the layers
# (tools/check-includes.py, docs/architecture.md).
#   tools/test.sh                    everything
#   BW_FUZZ_SECONDS=300 tools/test.sh   longer fuzz runs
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
run_suite() {
  local name=$1 dir=$2
  echo "test: $name suite"
  local log
  log=$(mktemp)
  if ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" 2>&1 | tee "$log"; then :; fi
  if ! grep -q "100% tests passed" "$log"; then status=1; fi
  summary+=("$(grep -E "tests passed|tests failed" "$log" | tail -1)")
  rm -f "$log"
}
run_suite wine "$BW_BUILD/win64"
run_suite host "$BW_BUILD/host"

passed=0 failed=0
for line in "${summary[@]}"; do
  total=$(sed -nE 's/.*out of ([0-9]+).*/\1/p' <<<"$line")
  bad=$(sed -nE 's/.* ([0-9]+) tests failed.*/\1/p' <<<"$line")
  passed=$((passed + ${total:-0} - ${bad:-0}))
  failed=$((failed + ${bad:-0}))
done
echo "tests: $passed passed, $failed failed"
exit $status
