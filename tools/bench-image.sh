#!/bin/bash
# Thumbnail benchmark: a 512-pixel thumbnail of one 24-megapixel JPEG through
# our scaled decode and through GDI+ (both timed inside the Wine process), and
# the host's "djpeg -scale 1/8" of the same file as a native reference.
# Prints medians and ratios; asserts nothing.
#   tools/bench-image.sh [runs]
set -euo pipefail
source "$(dirname "$0")/env.sh"
runs=${1:-7}
"$BW_ROOT/tools/build.sh" win64 >/dev/null
dir="$BW_BUILD/bench"
mkdir -p "$dir"
photo="$dir/photo24mp.jpg"
out=$("$BW_ROOT/tools/wine-run.sh" "$BW_BUILD/win64/bin/foundation_image_bench.exe" "Z:${photo//\//\\}" "$runs" | tr -d '\r')
grep -v = <<<"$out"
scaled=$(sed -n 's/^scaled_ms=//p' <<<"$out")
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  djpeg -scale 1/8 -outfile /dev/null "$photo"
  times+=($((($(date +%s%N) - start) / 1000)))
done
djpeg_ms=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}')
echo "host djpeg -scale 1/8: ${djpeg_ms} ms (median of $runs, whole process)"
awk -v s="$scaled" -v d="$djpeg_ms" 'BEGIN {printf "scaled / djpeg:      %8.2fx\n", s / d}'
