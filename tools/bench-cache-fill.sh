#!/bin/sh
# Not a test: a cold thumbnail cache of PHOTOS photos of 24 megapixels made
# by the editor's workers (one per processor, under Wine) and by the host's
# vipsthumbnail with 8 processes (Debian package libvips-tools), the same
# 512-pixel thumbnails, in alternating order for ROUNDS rounds. Prints each
# round, the median photos per second of both and their ratio (target: the
# workers at least 1.5x vipsthumbnail).
#
#   tools/bench-cache-fill.sh [photos] [rounds]
set -eu
cd "$(dirname "$0")/.."
photos=${1:-200}
rounds=${2:-3}
bench=build/win64/bin/editor_cache_fill_bench.exe
command -v vipsthumbnail >/dev/null || { echo "vipsthumbnail missing (apt-get install libvips-tools)" >&2; exit 1; }
[ -f "$bench" ] || { echo "$bench missing (cmake --build build/win64 --target editor_cache_fill_bench)" >&2; exit 1; }
dir=$(mktemp -d /tmp/cache-fill.XXXXXX)
trap 'rm -rf "$dir"' EXIT
tools/wine-run.sh "$bench" make "Z:$(echo "$dir" | tr / '\\')" "$photos"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
editor_rates=""
vips_rates=""
for round in $(seq 1 "$rounds"); do
  sync
  line=$(tools/wine-run.sh "$bench" fill "Z:$(echo "$dir" | tr / '\\')" | tr -d '\r' | grep '^fill')
  ms=$(echo "$line" | awk '{print $2}')
  rate=$(awk -v n="$photos" -v ms="$ms" 'BEGIN { printf "%.2f", n * 1000 / ms }')
  editor_rates="$editor_rates $rate"
  echo "round $round editor: $line, $rate photos/s"

  rm -rf "$dir/vips" && mkdir "$dir/vips" && sync
  start=$(now_ms)
  ls "$dir"/*.jpg | xargs -P 8 -n 8 vipsthumbnail --size 512 -o "$dir/vips/%s.jpg[Q=90]"
  ms=$(( $(now_ms) - start ))
  rate=$(awk -v n="$photos" -v ms="$ms" 'BEGIN { printf "%.2f", n * 1000 / ms }')
  vips_rates="$vips_rates $rate"
  echo "round $round vipsthumbnail: $ms ms, $(ls "$dir/vips" | wc -l) thumbnails, $rate photos/s"
done
median() { echo "$@" | tr ' ' '\n' | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
e=$(median $editor_rates)
v=$(median $vips_rates)
echo "median: editor workers $e photos/s, vipsthumbnail (8 processes) $v photos/s, ratio $(awk -v e="$e" -v v="$v" 'BEGIN { printf "%.2f", e / v }')x (target 1.5x)"
