#!/bin/bash
# Configures and builds the three build trees:
#   build/win64  the programs and the Wine tests (run here)
#   build/win32  the four programs for 32-bit Windows, as shipped (compiled
#                and linked only: no tests, nothing runs 32-bit code here)
#   build/host   platform-free code with sanitizers, unit tests and fuzzers
# First builds the third-party libraries (tools/build-deps.sh, once).
# Arguments name the trees to build (default: all three).
set -euo pipefail
source "$(dirname "$0")/env.sh"
trees=("$@")
((${#trees[@]})) || trees=(win64 win32 host)
jobs=$(nproc)
"$BW_ROOT/tools/build-deps.sh"
for tree in "${trees[@]}"; do
  dir="$BW_BUILD/$tree"
  targets=()
  case $tree in
    win64) args=(-DCMAKE_TOOLCHAIN_FILE="$BW_ROOT/cmake/toolchain-x86_64-w64-mingw32.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    win32)
      # As shipped: optimised, without debugging information (nothing runs
      # or is debugged here).
      args=(-DCMAKE_TOOLCHAIN_FILE="$BW_ROOT/cmake/toolchain-i686-w64-mingw32.cmake" -DCMAKE_BUILD_TYPE=Release
            "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG")
      targets=(--target Pagewright Shelfwright Discscribe Rozizu)
      ;;
    host) args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug) ;;
    *) echo "build: unknown tree $tree" >&2; exit 2 ;;
  esac
  echo "build: $tree"
  # Configure every time: new library folders are found only then.
  cmake -S "$BW_ROOT" -B "$dir" -G Ninja "${args[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" "${targets[@]}" -- --quiet
done
