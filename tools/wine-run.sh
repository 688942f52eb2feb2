#!/bin/bash
# Runs a program of the Windows build under Wine, in the build tree's prefix.
#   tools/wine-run.sh build/win64/bin/foundation_tests.exe --gtest_filter=Paths*
# Output goes through a file: Wine's own background processes (services,
# explorer) would otherwise inherit our output pipe and keep a caller such as
# CTest waiting for them long after the program has ended. The file is
# followed as it grows, so that a program ended by a time-out still shows
# how far it came.
source "$(dirname "$0")/env.sh"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
wine "$@" >"$out" 2>&1 &
pid=$!
tail -n +1 -s 0.2 -f --pid=$pid "$out"
wait $pid
exit $?
