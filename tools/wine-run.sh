#!/bin/bash
# Runs a program of the Windows build under Wine, in the build tree's prefix.
#   tools/wine-run.sh build/win64/bin/foundation_tests.exe --gtest_filter=Paths*
# Output goes through a file: Wine's own background processes (services,
# explorer) would otherwise inherit our output pipe and keep a caller such as
# CTest waiting for them long after the program has ended. The file is
# followed as it grows, so that a program ended by a time-out still shows
# how far it came.
source "$(dirname "$0")/env.sh"
# Under Xvfb there is no window manager, and unless the prefix says windows
# are not managed Wine waits two seconds for one each time a window is
# withdrawn (a dialog closed): every modal dialog would stall its program.
# tools/setup.sh sets it once; a prefix that lost it gets it again here.
if [ -f "$WINEPREFIX/user.reg" ] && ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg"; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
wine "$@" >"$out" 2>&1 &
pid=$!
tail -n +1 -s 0.2 -f --pid=$pid "$out"
wait $pid
exit $?
