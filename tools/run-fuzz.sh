#!/bin/bash
# One fuzz target of the host suite: replays every recorded crash input, then
# fuzzes from the seed corpus for the given number of seconds.
#   run-fuzz.sh <fuzzer> <seed corpus> <crash folder> <seconds>
set -euo pipefail
fuzzer=$1 seeds=$2 crashes=$3 seconds=${BW_FUZZ_SECONDS:-$4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -d "$crashes" ] && [ -n "$(ls -A "$crashes")" ]; then
  "$fuzzer" "$crashes"/* >"$work/replay.log" 2>&1 || { cat "$work/replay.log"; exit 1; }
fi
mkdir -p "$work/corpus" "$work/artifacts"
[ -d "$seeds" ] && cp -r "$seeds"/. "$work/corpus/" 2>/dev/null || true
if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/" \
     "$work/corpus" >"$work/fuzz.log" 2>&1; then
  tail -50 "$work/fuzz.log"
  mkdir -p "$crashes"
  cp "$work/artifacts"/* "$crashes/" 2>/dev/null || true
  echo "fuzz: failure input kept in $crashes"
  exit 1
fi
grep -E "^Done|#[0-9]+ *DONE" "$work/fuzz.log" | tail -1 || true
