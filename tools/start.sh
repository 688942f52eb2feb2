#!/bin/bash
# Installs what is missing, builds the programs and starts the main program on
# its sample data in a window on this display.
set -euo pipefail
source "$(dirname "$0")/env.sh"
"$BW_ROOT/tools/setup.sh"
"$BW_ROOT/tools/build.sh" win64
if [ -z "${DISPLAY:-}" ]; then
  echo "start: no display is set (DISPLAY); the programs need one" >&2
  exit 1
fi
echo "start: the programs are built in $BW_BUILD/win64/bin."
book=$BW_BUILD/win64/sample/00000001
"$BW_ROOT/tools/make-sample-book.sh" "$book"
echo "start: Pagewright opens the sample book; Esc closes it."
wine "$BW_BUILD/win64/bin/Pagewright.bin" "$(winepath -w "$book")"
