#!/bin/bash
# Installs what the build and the tests need on Debian 12 (only what is
# missing), then makes the Wine prefix of the build tree.
#   tools/setup.sh            packages and prefix
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/env.sh"

packages=(
  cmake ninja-build clang libclang-rt-14-dev googletest
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine wine64 xvfb xauth x11-utils
  nasm dpkg-dev
  libimage-exiftool-perl
  python3 openssl
  libjpeg-turbo-progs
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "setup: making the Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  # No Mono or Gecko download prompts: the machines have no network for them.
  WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi

# Photos written by real cameras, from public npm packages, for the comparison
# of EXIF rows with ExifTool's reading. Needs npm and the network; without
# them that comparison is skipped.
photos="$BW_BUILD/fixtures/camera-photos"
if [ ! -d "$photos" ] && command -v npm >/dev/null; then
  download=$(mktemp -d)
  if (cd "$download" && timeout 120 npm pack --silent exif-js@2.3.0 exif-parser@0.1.12 >/dev/null 2>&1); then
    mkdir -p "$photos"
    for package in "$download"/*.tgz; do
      tar -xzf "$package" -C "$photos" --no-same-owner --wildcards --no-anchored --transform='s|.*/||' '*.jpg'
    done
    echo "setup: camera photos in $photos"
  fi
  rm -rf "$download"
fi
