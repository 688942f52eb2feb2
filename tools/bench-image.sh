#!/bin/bash
# Thumbnail benchmark: a 512-pixel thumbnail of one 24-megapixel JPEG through
# our scaled decode and through GDI+ (both timed inside the Wine process), and
# the host's "djpeg -scale 1/8" of the same file as a native reference (the
# whole process), run between the rounds of the Wine process so that all
# three see the same load of the machine. Prints medians and ratios; asserts
# nothing.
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
"$BW_ROOT/tools/wine-run.sh" "$BW_BUILD/win64/bin/foundation_image_bench.exe" "Z:${photo//\//\\}" "$rounds" \
  "Z:${turns//\//\\}" >"$out" &
bench=$!
# One djpeg each time the Wine process hands over its turn.
times=()
while kill -0 "$bench" 2>/dev/null; do
  if [ -e "$turns/turn" ]; then
    start=$(date +%s%N)
    djpeg -scale 1/8 -outfile /dev/null "$photo"
    times+=($((($(date +%s%N) - start) / 1000)))
    rm -f "$turns/turn"
  else
    sleep 0.002
  fi
done
wait "$bench"
out=$(tr -d '\r' <"$out")
grep -v = <<<"$out"
scaled=$(sed -n 's/^scaled_ms=//p' <<<"$out")
djpeg_ms=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}')
echo "host djpeg -scale 1/8: ${djpeg_ms} ms (median of ${#times[@]}, whole process, between the rounds)"
awk -v s="$scaled" -v d="$djpeg_ms" 'BEGIN {printf "scaled / djpeg:      %8.2fx (target 1.0 or less)\n", s / d}'
