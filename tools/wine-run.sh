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
status_file=$out.status
trap 'rm -f "$out" "$status_file"' EXIT
# A test program writes its status to this file as its main returns
# (framework/testing/test_main.cpp).
export BW_TEST_STATUS_FILE="Z:${status_file//\//\\}"
wine "$@" >"$out" 2>&1 &
pid=$!
tail -n +1 -s 0.2 -f --pid=$pid "$out"
status=0
wait $pid 2>/dev/null || status=$?
# Wine's server kills a process (SIGKILL, status 137) whose Unix side is
# still exiting a second after its last thread ended, as happens on a busy
# machine. A program that got to the end of its main has its own status.
returned=$(cat "$status_file" 2>/dev/null || true)
if ((status == 137)) && [[ $returned =~ ^[0-9]+$ ]]; then
  echo "wine-run: killed by Wine while it exited; its main had returned $returned"
  status=$returned
elif ((status > 128)); then
  echo "wine-run: killed by signal $((status - 128))"
fi
exit "$status"
