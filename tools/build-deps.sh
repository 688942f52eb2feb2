#!/bin/bash
# Builds the third-party libraries the programs link, from Debian's own source
# packages, into build/deps (never into the repository):
#   libjpeg-turbo  static libjpeg (IJG API 62) with its SIMD code, for
#                  x86_64-w64-mingw32, i686-w64-mingw32 and the host; the
#                  source tree also gives transupp.c (lossless transforms).
# Idempotent: a tree that is already built is skipped.
#   tools/build-deps.sh
set -euo pipefail
source "$(dirname "$0")/env.sh"

jpeg_version=2.1.5
jpeg_debian_version=1:2.1.5-2
deps="$BW_BUILD/deps"
src="$deps/src/libjpeg-turbo-$jpeg_version"
mkdir -p "$deps/src"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# These machines carry no deb-src lines; add one for Debian's main archive,
# taken from the first "deb" entry of the system's own sources, and refresh
# only that list.
ensure_deb_src() {
  if apt-get indextargets 2>/dev/null | grep -q '^Target-Of: deb-src'; then return; fi
  local list=/etc/apt/sources.list.d/bw-deb-src.sources uri suite components keyring
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    local stanza
    stanza=$(awk 'BEGIN{RS=""} /Types:[^\n]*deb/ {print; exit}' /etc/apt/sources.list.d/debian.sources)
    uri=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' <<<"$stanza")
    suite=$(sed -n 's/^Suites: *\([^ ]*\).*/\1/p' <<<"$stanza")
    components=$(sed -n 's/^Components: *//p' <<<"$stanza")
    keyring=$(sed -n 's/^Signed-By: *//p' <<<"$stanza")
  else
    read -r uri suite components < <(sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\) \([^ ]*\) \(.*\)/\2 \3 \4/p' /etc/apt/sources.list | head -1)
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  fi
  echo "deps: adding a deb-src entry for $uri $suite"
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\nSigned-By: %s\n' \
    "$uri" "$suite" "${components:-main}" "${keyring:-/usr/share/keyrings/debian-archive-keyring.gpg}" |
    as_root tee "$list" >/dev/null
  as_root apt-get update -qq -o Dir::Etc::sourcelist="$list" -o Dir::Etc::sourceparts=- \
    -o APT::Get::List-Cleanup=0
}

fetch_jpeg_source() {
  [ -f "$src/transupp.c" ] && return
  ensure_deb_src
  echo "deps: fetching the libjpeg-turbo $jpeg_debian_version source package"
  (cd "$deps/src" && apt-get source -qq "libjpeg-turbo=$jpeg_debian_version" >/dev/null)
  [ -f "$src/transupp.c" ] || { echo "deps: libjpeg-turbo source missing in $src" >&2; exit 1; }
}

# build_jpeg <tree> [cmake args...]
build_jpeg() {
  local tree=$1
  shift
  local out="$deps/libjpeg-turbo-$tree"
  [ -f "$out/stamp-$jpeg_version" ] && return
  echo "deps: building libjpeg-turbo for $tree"
  rm -rf "$out"
  cmake -S "$src" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out" -DCMAKE_INSTALL_LIBDIR="$out/lib" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF \
    -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    "$@" >"$out.log" 2>&1 || { cat "$out.log" >&2; exit 1; }
  cmake --build "$out/build" -j "$(nproc)" --target install >>"$out.log" 2>&1 ||
    { tail -50 "$out.log" >&2; exit 1; }
  # The configured private headers transupp.c needs beside the public ones.
  cp "$src/transupp.h" "$src/transupp.c" "$src/jinclude.h" "$src/jpegcomp.h" "$out/include/"
  cp "$out/build/jconfigint.h" "$out/include/"
  touch "$out/stamp-$jpeg_version"
}

mingw_toolchain() {
  printf 'set(CMAKE_SYSTEM_NAME Windows)\nset(CMAKE_SYSTEM_PROCESSOR %s)\n' "$2"
  printf 'set(CMAKE_C_COMPILER %s-gcc-posix)\nset(CMAKE_RC_COMPILER %s-windres)\n' "$1" "$1"
  printf 'set(CMAKE_FIND_ROOT_PATH /usr/%s)\nset(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)\n' "$1"
}

fetch_jpeg_source
mingw_toolchain x86_64-w64-mingw32 AMD64 >"$deps/toolchain-win64.cmake"
mingw_toolchain i686-w64-mingw32 X86 >"$deps/toolchain-win32.cmake"
build_jpeg win64 -DCMAKE_TOOLCHAIN_FILE="$deps/toolchain-win64.cmake"
build_jpeg win32 -DCMAKE_TOOLCHAIN_FILE="$deps/toolchain-win32.cmake"
build_jpeg host -DCMAKE_C_COMPILER=clang
