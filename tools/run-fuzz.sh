#!/bin/bash
# One fuzz target of the host suite: replays every recorded crash input, then
# fuzzes from the seed corpus for the given number of seconds.
#   run-fuzz.sh <fuzzer> <seed corpus> <crash folder> <seconds>
# A finding fails the run; its input is kept in the crash folder (replayed by
# every later run) and printed in base64, so that it can be kept from a CI
# log too. An input is allowed 5 seconds: the slowest one the readers' own
# limits let through takes a fraction of a second. The targets run side by
# side with other work at the lowest priority, where a 4 ms input has been
# seen to wait 4 s for a core, so an input that times out is tried once
# more alone and judged by the processor time it takes, which the load does
# not lengthen; so is every recorded crash input.
set -euo pipefail
fuzzer=$1 seeds=$2 crashes=$3 seconds=${BW_FUZZ_SECONDS:-$4}
name=$(basename "$crashes")
input_seconds=5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Runs the fuzzer on one input; true when it passes within input_seconds of
# processor time (user and system). Its output is left in $work/alone.log.
passes_alone() {
  local TIMEFORMAT='%U %S' took
  took=$({ time "$fuzzer" -timeout=120 -rss_limit_mb=2048 "$1" >"$work/alone.log" 2>&1; } 2>&1) || return 1
  awk -v limit="$input_seconds" '{ exit !($1 + $2 <= limit) }' <<<"$took" && return 0
  echo "fuzz: $name: $(basename "$1") took $took s (user, system) alone" >>"$work/alone.log"
  return 1
}
if [ -d "$crashes" ]; then
  for input in "$crashes"/*; do
    [ -e "$input" ] || continue
    passes_alone "$input" || { cat "$work/alone.log"; exit 1; }
  done
fi
mkdir -p "$work/corpus" "$work/artifacts"
[ -d "$seeds" ] && cp -r "$seeds"/. "$work/corpus/" 2>/dev/null || true
end=$((SECONDS + seconds))
findings=()
# A timeout that was only the load ends one run early: the next run goes on
# from the corpus gathered so far until the time is used.
while [ $((end - SECONDS)) -gt 0 ]; do
  rm -f "$work/artifacts"/*
  if "$fuzzer" -max_total_time=$((end - SECONDS)) -timeout=$input_seconds -rss_limit_mb=2048 \
       -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/fuzz.log" 2>&1; then
    break
  fi
  load_only=0
  for input in "$work/artifacts"/*; do
    [ -e "$input" ] || continue
    if [[ $(basename "$input") == timeout-* ]] && passes_alone "$input"; then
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
