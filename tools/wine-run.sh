#!/bin/bash
# Runs a program of the Windows build under Wine, in the build tree's prefix.
#   tools/wine-run.sh build/win64/bin/foundation_tests.exe --gtest_filter=Paths*
source "$(dirname "$0")/env.sh"
exec wine "$@"
