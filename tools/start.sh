#!/bin/bash
# Installs what is missing, builds the programs and starts the main program on
# its sample data in a window on this display.
set -euo pipefail
source "$(dirname "$0")/env.sh"
# The programs open windows: say so before installing or building anything.
how="  Start a virtual display and name it, then run this again:
    Xvfb :1 -screen 0 1280x1024x24 &
    export DISPLAY=:1
  (tools/setup.sh installs Xvfb.)"
if [ -z "${DISPLAY:-}" ]; then
  echo "start: no display is set (DISPLAY); the programs need one." >&2
  echo "$how" >&2
  exit 1
fi
if command -v xdpyinfo >/dev/null && ! xdpyinfo >/dev/null 2>&1; then
  echo "start: the display $DISPLAY does not answer." >&2
  echo "$how" >&2
  exit 1
fi
"$BW_ROOT/tools/setup.sh"
"$BW_ROOT/tools/build.sh" win64
echo "start: the programs are built in $BW_BUILD/win64/bin."
book=$BW_BUILD/win64/sample/00000001
"$BW_ROOT/tools/make-sample-book.sh" "$book"
echo "start: Pagewright opens the sample book; Esc closes it."
wine "$BW_BUILD/win64/bin/Pagewright.bin" "$(winepath -w "$book")"
