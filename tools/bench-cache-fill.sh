#!/bin/sh
# Not a test: a cold thumbnail cache of PHOTOS camera-like photos of 24
# megapixels (grain, quality 92), filled by the editor itself opening the
# book in edit mode (Pagewright.bin started as a user starts it, watched from
# outside), and the same 512-pixel thumbnails made by the host's
# vipsthumbnail with the photos dealt evenly to 8 processes (Debian package
# libvips-tools), in alternating order for ROUNDS rounds. Prints each round,
# the median, p95 and maximum of both, their ratio of photos per second
# (target: the editor at least 1.5x vipsthumbnail, from the book shown to the
# last cache file), the first screen of thumbnails (target 1 s) and the
# longest wait of a message meanwhile (target 100 ms), the machine's load
# and the inputs. With "workers" as the third argument the workers alone are
# timed instead (no window).
#
#   tools/bench-cache-fill.sh [photos] [rounds] [open|workers]
set -eu
cd "$(dirname "$0")/.."
photos=${1:-60}
rounds=${2:-3}
mode=${3:-open}
bench=build/win64/bin/editor_cache_fill_bench.exe
command -v vipsthumbnail >/dev/null || { echo "vipsthumbnail missing (tools/setup.sh installs libvips-tools)" >&2; exit 1; }
[ -f "$bench" ] || { echo "$bench missing (cmake --build build/win64 --target editor_cache_fill_bench Pagewright)" >&2; exit 1; }
dir=$(mktemp -d /tmp/cache-fill.XXXXXX)
trap 'rm -rf "$dir"' EXIT
winpath() { printf 'Z:%s' "$(echo "$1" | tr / '\\')"; }
echo "load before: $(cat /proc/loadavg)"
tools/wine-run.sh "$bench" make "$(winpath "$dir")" "$photos" | tr -d '\r'

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
stats() {  # median, p95 and maximum of the numbers given
  echo "$@" | tr ' ' '\n' | grep . | sort -n | awk '{ a[NR] = $1 } END {
    p = int(NR * 0.95 + 0.999); if (p > NR) p = NR; if (p < 1) p = 1;
    printf "median %s, p95 %s, max %s", a[int((NR + 1) / 2)], a[p], a[NR] }'
}
median() { echo "$@" | tr ' ' '\n' | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
editor_rates="" vips_rates="" screens="" waits="" ratios=""
for round in $(seq 1 "$rounds"); do
  sync
  if [ "$mode" = workers ]; then
    line=$(tools/wine-run.sh "$bench" fill "$(winpath "$dir")" | tr -d '\r' | grep '^fill')
  else
    line=$(tools/wine-run.sh "$bench" open "$(winpath "$dir")" | tr -d '\r' | grep '^open')
    screens="$screens $(echo "$line" | awk '{print $7}')"
    waits="$waits $(echo "$line" | awk '{print $12}')"
  fi
  ms=$(echo "$line" | awk '{print $2}')
  rate=$(awk -v n="$photos" -v ms="$ms" 'BEGIN { printf "%.2f", n * 1000 / ms }')
  editor_rates="$editor_rates $rate"
  echo "round $round editor ($mode): $line; $rate photos/s; load $(cut -d' ' -f1-3 /proc/loadavg)"

  rm -rf "$dir/vips" && mkdir "$dir/vips" && sync
  start=$(now_ms)
  # Dealt evenly: photo i to process i mod 8.
  for p in 0 1 2 3 4 5 6 7; do
    ls "$dir"/*.jpg | awk -v p=$p 'NR % 8 == p' | xargs -r vipsthumbnail --size 512 -o "$dir/vips/%s.jpg[Q=90]" &
  done
  wait
  ms=$(( $(now_ms) - start ))
  vrate=$(awk -v n="$photos" -v ms="$ms" 'BEGIN { printf "%.2f", n * 1000 / ms }')
  vips_rates="$vips_rates $vrate"
  ratios="$ratios $(awk -v e="$rate" -v v="$vrate" 'BEGIN { printf "%.2f", e / v }')"
  echo "round $round vipsthumbnail: $ms ms, $(ls "$dir/vips" | wc -l) thumbnails, $vrate photos/s; load $(cut -d' ' -f1-3 /proc/loadavg)"
done
e=$(median $editor_rates)
v=$(median $vips_rates)
echo "inputs: $photos photos of 6000 x 4000 pixels, $(stat -c %s "$dir/photo0.jpg") bytes each"
echo "editor photos/s: $(stats $editor_rates); vipsthumbnail (8 processes) photos/s: $(stats $vips_rates)"
echo "ratio per round: $(stats $ratios); of the medians $(awk -v e="$e" -v v="$v" 'BEGIN { printf "%.2f", e / v }')x (target 1.5x)"
[ -n "$screens" ] && echo "first screen of thumbnails ms: $(stats $screens) (target 1000); longest message wait ms: $(stats $waits) (target 100)"
echo "load after: $(cat /proc/loadavg)"
