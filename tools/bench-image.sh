#!/bin/bash
# Thumbnail benchmark: a 512-pixel thumbnail of one 24-megapixel JPEG through
# our scaled decode and through GDI+ (both timed inside the Wine process), and
# the host's "djpeg -scale 1/8" of the same file as a native reference (the
# whole process); and the lossless turn by 90 degrees against the host's
# "jpegtran -copy all -rotate 90 -trim" (the whole process), whose output
# ours must equal byte for byte. Ours forces the turned file to the disk
# before it replaces the photo (a turn must never lose the photo), which
# jpegtran does not: the headline is also given against jpegtran followed by
# "sync" of its file (fsync), the same work. The references run between the rounds of
# the Wine process so that all see the same load of the machine. Prints
# medians and ratios; asserts nothing.
#   tools/bench-image.sh [rounds]
set -euo pipefail
source "$(dirname "$0")/env.sh"
rounds=${1:-9}
if [ -f "$BW_BUILD/win64/build.ninja" ]; then
  cmake --build "$BW_BUILD/win64" -j4 --target foundation_image_bench >/dev/null
else
  "$BW_ROOT/tools/build.sh" win64 >/dev/null
fi
dir="$BW_BUILD/bench"
turns="$dir/turns"
mkdir -p "$dir"
rm -rf "$turns" && mkdir -p "$turns"
photo="$dir/photo24mp.jpg"
out="$dir/image_bench.out"
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
"$BW_ROOT/tools/wine-run.sh" "$BW_BUILD/win64/bin/foundation_image_bench.exe" "Z:${photo//\//\\}" "$rounds" \
  "Z:${turns//\//\\}" >"$out" &
bench=$!
# The reference the Wine process asks for each time it hands over its turn.
djpeg_times=()
jpegtran_times=()
jpegtran_sync_times=()
reference="$dir/photo24mp.jpegtran.jpg"
while kill -0 "$bench" 2>/dev/null; do
  if [ -e "$turns/turn" ]; then
    what=$(cat "$turns/turn")
    start=$(date +%s%N)
    if [ "$what" = jpegtran ] || [ "$what" = jpegtran-sync ]; then
      jpegtran -copy all -rotate 90 -trim -outfile "$reference" "$photo"
      jpegtran_times+=($((($(date +%s%N) - start) / 1000)))
      if [ "$what" = jpegtran-sync ]; then
        sync "$reference"
        jpegtran_sync_times+=($((($(date +%s%N) - start) / 1000)))
      fi
    else
      djpeg -scale 1/8 -outfile /dev/null "$photo"
      djpeg_times+=($((($(date +%s%N) - start) / 1000)))
    fi
    rm -f "$turns/turn"
  else
    sleep 0.002
  fi
done
wait "$bench"
out=$(tr -d '\r' <"$out")
echo "load (1/5/15 min) at the start: $load_start"
grep -v = <<<"$out"
median_ms() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'; }
# "median M ms, p95 P ms, max X ms (N)" of microsecond figures.
stats_ms() {
  printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {i=int(0.95*NR)+1; if (i>NR) i=NR;
    printf "median %.1f ms, p95 %.1f ms, max %.1f ms (%d)", a[int((NR+1)/2)]/1000, a[i]/1000, a[NR]/1000, NR}'
}
scaled=$(sed -n 's/^scaled_ms=//p' <<<"$out")
rotate=$(sed -n 's/^rotate_ms=//p' <<<"$out")
rotate_memory=$(sed -n 's/^rotate_memory_ms=//p' <<<"$out")
rotate_fresh=$(sed -n 's/^rotate_fresh_ms=//p' <<<"$out")
rotate_headline=$(sed -n 's/^rotate_headline_ms=//p' <<<"$out")
djpeg_ms=$(median_ms "${djpeg_times[@]}")
jpegtran_ms=$(median_ms "${jpegtran_times[@]}")
jpegtran_sync_ms=$(median_ms "${jpegtran_sync_times[@]}")
echo "host djpeg -scale 1/8: $(stats_ms "${djpeg_times[@]}") (whole process, between the rounds)"
awk -v s="$scaled" -v d="$djpeg_ms" 'BEGIN {printf "scaled / djpeg:      %8.2fx (target 1.0 or less)\n", s / d}'
echo "host jpegtran -rotate 90: $(stats_ms "${jpegtran_times[@]}") (whole process, between the rounds)"
echo "host jpegtran -rotate 90, then sync of its file: $(stats_ms "${jpegtran_sync_times[@]}") (whole processes, between the rounds)"
awk -v s="$rotate_headline" -v d="$jpegtran_ms" 'BEGIN {printf "headline: one turn with nothing kept, written and flushed / jpegtran: %.2fx (target 1.1 or less; ours flushes the file to disk, jpegtran does not)\n", s / d}'
awk -v s="$rotate_headline" -v d="$jpegtran_sync_ms" 'BEGIN {printf "headline / (jpegtran + sync of its file), the same work: %.2fx\n", s / d}'
awk -v s="$rotate" -v d="$jpegtran_ms" 'BEGIN {printf "turn right after another (memory kept) / jpegtran: %.2fx\n", s / d}'
awk -v s="$rotate_memory" -v d="$jpegtran_ms" 'BEGIN {printf "turn in memory / jpegtran: %3.2fx\n", s / d}'
awk -v s="$rotate_fresh" -v d="$jpegtran_ms" 'BEGIN {printf "first turn of a process, in memory / jpegtran: %3.2fx\n", s / d}'
if cmp -s "$dir/photo24mp.rotated.jpg" "$reference"; then
  echo "turned file: byte-identical to jpegtran's"
else
  echo "turned file: DIFFERS from jpegtran's"
fi
echo "load (1/5/15 min) at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
