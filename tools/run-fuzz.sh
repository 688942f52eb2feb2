#!/bin/bash
# One fuzz target of the host suite: replays every recorded crash input, then
# fuzzes from the seed corpus for the given number of seconds.
#   run-fuzz.sh <fuzzer> <seed corpus> <crash folder> <seconds>
# A finding fails the run; its input is kept in the crash folder (replayed by
# every later run) and printed in base64, so that it can be kept from a CI
# log too. The targets run side by side with other work, so an input is
# allowed 30 seconds; one that times out is tried once more alone (10
# seconds) before it counts as a finding.
set -euo pipefail
fuzzer=$1 seeds=$2 crashes=$3 seconds=${BW_FUZZ_SECONDS:-$4}
name=$(basename "$crashes")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -d "$crashes" ] && [ -n "$(ls -A "$crashes")" ]; then
  "$fuzzer" "$crashes"/* >"$work/replay.log" 2>&1 || { cat "$work/replay.log"; exit 1; }
fi
mkdir -p "$work/corpus" "$work/artifacts"
[ -d "$seeds" ] && cp -r "$seeds"/. "$work/corpus/" 2>/dev/null || true
end=$((SECONDS + seconds))
findings=()
# A timeout that was only the load ends one run early: the next run goes on
# from the corpus gathered so far until the time is used.
while [ $((end - SECONDS)) -gt 0 ]; do
  rm -f "$work/artifacts"/*
  if "$fuzzer" -max_total_time=$((end - SECONDS)) -timeout=30 -rss_limit_mb=2048 \
       -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/fuzz.log" 2>&1; then
    break
  fi
  load_only=0
  for input in "$work/artifacts"/*; do
    [ -e "$input" ] || continue
    if [[ $(basename "$input") == timeout-* ]] && "$fuzzer" -timeout=10 "$input" >"$work/retry.log" 2>&1; then
      echo "fuzz: $name: $(basename "$input") timed out only under load (alone it passes)"
      load_only=1
      continue
    fi
    findings+=("$input")
  done
  if [ ${#findings[@]} -gt 0 ] || [ $load_only = 0 ]; then
    tail -50 "$work/fuzz.log"
    mkdir -p "$crashes"
    for input in "${findings[@]}"; do
      cp "$input" "$crashes/"
      if [ "$(stat -c %s "$input")" -le 65536 ]; then
        echo "fuzz: $name: $(basename "$input") in base64:"
        base64 -w 0 "$input"
        echo
      fi
    done
    echo "fuzz: $name: failure input kept in $crashes"
    exit 1
  fi
done
grep -E "^Done|#[0-9]+ *DONE" "$work/fuzz.log" | tail -1 || true
