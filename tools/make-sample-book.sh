#!/bin/bash
# Makes the sample book folder that tools/start.sh opens: a few drawn photos
# (PPM from Python, JPEG through cjpeg) and the book data file written by our
# own book model (make_sample_book.exe under Wine).
#   tools/make-sample-book.sh [folder]   default: build/win64/sample/00000001
set -euo pipefail
source "$(dirname "$0")/env.sh"
book=${1:-$BW_BUILD/win64/sample/00000001}
rm -rf "$book"
mkdir -p "$book"
python3 "$BW_ROOT/tools/sample_book/make_photos.py" "$book"
for ppm in "$book"/*.ppm; do
  cjpeg -quality 88 -outfile "${ppm%.ppm}.jpg" "$ppm"
  rm "$ppm"
done
"$BW_ROOT/tools/wine-run.sh" "$BW_BUILD/win64/bin/make_sample_book.exe" "$(winepath -w "$book")" \
  "Sample book" "Brambleworx"
echo "make-sample-book: $book"
