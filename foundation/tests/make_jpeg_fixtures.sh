#!/bin/bash
# Makes the JPEG files of the rotation tests with the host's libjpeg-turbo
# tools (Debian's libjpeg-turbo-progs, the same library version the programs
# link): sources in four samplings, each with an EXIF block in front, and what
# "jpegtran -copy all -rotate N -trim" makes of them, the expected results.
#   make_jpeg_fixtures.sh <output folder>
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
[ -f stamp ] && exit 0

# 643 x 483: neither side a multiple of the block size, so trimming shows.
awk 'BEGIN {
  w = 643; h = 483; srand(7)
  print "P3"; print w, h; print 255
  for (y = 0; y < h; y++) {
    line = ""
    for (x = 0; x < w; x++)
      line = line sprintf(" %d %d %d", (x * 255 / w + rand() * 40) % 256, (y * 255 / h) % 256, ((x + y) % 64) * 4)
    print line
  }
}' >source.ppm

# EXIF block: big-endian TIFF, IFD0 with the EXIF IFD pointer, EXIF IFD with
# the pixel width (A002) and height (A003), which a turn must swap.
exif_app1() {
  local w=$1 h=$2
  printf '\xff\xe1\x00\x40Exif\x00\x00'
  printf 'MM\x00\x2a\x00\x00\x00\x08'
  printf '\x00\x01\x87\x69\x00\x04\x00\x00\x00\x01\x00\x00\x00\x1a\x00\x00\x00\x00'
  printf '\x00\x02'
  printf '\xa0\x02\x00\x04\x00\x00\x00\x01'; printf "\\x$(printf %02x $((w >> 24 & 255)))\\x$(printf %02x $((w >> 16 & 255)))\\x$(printf %02x $((w >> 8 & 255)))\\x$(printf %02x $((w & 255)))"
  printf '\xa0\x03\x00\x04\x00\x00\x00\x01'; printf "\\x$(printf %02x $((h >> 24 & 255)))\\x$(printf %02x $((h >> 16 & 255)))\\x$(printf %02x $((h >> 8 & 255)))\\x$(printf %02x $((h & 255)))"
  printf '\x00\x00\x00\x00'
}

for kind in 444:1x1 422:2x1 420:2x2 progressive:2x2; do
  name=${kind%%:*}
  args=(-quality 90 -sample "${kind#*:}")
  [ "$name" = progressive ] && args+=(-progressive)
  cjpeg "${args[@]}" source.ppm >plain.jpg
  { head -c 2 plain.jpg; exif_app1 643 483; tail -c +3 plain.jpg; } >"$name.jpg"
  for turn in 90 180 270; do
    jpegtran -copy all -rotate "$turn" -trim "$name.jpg" >"$name-$turn.jpg"
  done
done
rm -f plain.jpg source.ppm
touch stamp
