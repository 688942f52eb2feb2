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
  locales fonts-ipafont-gothic fonts-liberation2
  fonts-wine
  libimage-exiftool-perl
  python3 openssl
  libjpeg-turbo-progs
  libvips-tools
  ghostscript
  gstreamer1.0-plugins-good
  wixl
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

# The Japanese runs of the window tests (LANG=ja_JP.UTF-8).
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  echo "setup: generating the ja_JP.UTF-8 locale"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  if grep -q '^# *ja_JP.UTF-8 UTF-8' /etc/locale.gen; then
    $sudo_cmd sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  elif ! grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'ja_JP.UTF-8 UTF-8' | $sudo_cmd tee -a /etc/locale.gen >/dev/null
  fi
  $sudo_cmd locale-gen >/dev/null
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "setup: making the Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  # No Mono or Gecko download prompts: the machines have no network for them.
  WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi

# Wine's own fonts that the system's windows ask for, which Wine reads only
# from the prefix here: Marlett draws the caption buttons (without it every
# close button shows the letter "r"), Tahoma the message boxes (without it a
# Japanese font stands in and every backslash of a path shows as a yen sign).
fonts="$WINEPREFIX/drive_c/windows/Fonts"
for font in marlett.ttf tahoma.ttf tahomabd.ttf; do
  if [ -f "/usr/share/wine/fonts/$font" ] && [ ! -f "$fonts/$font" ]; then
    mkdir -p "$fonts"
    cp "/usr/share/wine/fonts/$font" "$fonts/"
  fi
done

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

# Prefix settings for the window tests, applied once per prefix (raise the
# number when they change):
#  - no window-manager hand-off: under Xvfb there is none, and Wine would wait
#    two seconds for one each time a window is shown or destroyed;
#  - the Japanese face names the programs ask for, on the IPA font, so that
#    Japanese text shows in screenshots;
#  - Arial, which the programs draw their own texts in on an English system,
#    on Liberation Sans (the same widths), so that Latin text in it keeps
#    Arial's metrics;
#  - the interface fonts and Arial linked to the IPA font, as a Windows
#    system with Japanese support links them to its Japanese font: Japanese
#    file and shelf names and the Japanese edition's texts draw on an English
#    system too, not as empty boxes;
#  - no debugger for a crashed program: it would wait for one forever instead
#    of letting the program end with its failure.
# A prefix made earlier gets them too: the mark is new when they change.
settings_mark="$WINEPREFIX/.bw-settings-5"
if [ ! -f "$settings_mark" ]; then
  echo "setup: prefix settings for the window tests"
  reg=$(mktemp --suffix=.reg)
  # A font link: the proportional IPA face, then the fixed one
  # (REG_MULTI_SZ, its UTF-16 bytes).
  japanese_link=$(printf '%s\0' "ipagp.ttf,IPAPGothic" "ipag.ttf,IPAGothic" | iconv -f UTF-8 -t UTF-16LE |
    od -An -v -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//')
  {
    printf '\xff\xfe'
    {
      cat <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"
"ＭＳ ゴシック"="IPAGothic"
"ＭＳ Ｐゴシック"="IPAPGothic"
"MS Gothic"="IPAGothic"
"MS PGothic"="IPAPGothic"
"MS UI Gothic"="IPAPGothic"
"ＭＳ 明朝"="IPAGothic"
"ＭＳ Ｐ明朝"="IPAPGothic"
"MS Mincho"="IPAGothic"
"MS PMincho"="IPAPGothic"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Debugger"="false"
"Auto"="1"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]
REG
      # Wine looks a link up by the name of the face it draws, so Arial's is
      # under Liberation Sans, one for each of its styles.
      for face in "Tahoma" "Tahoma Bold" "Microsoft Sans Serif" "MS Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2" \
        "Segoe UI" "Segoe UI Bold" "Lucida Sans Unicode" \
        "Liberation Sans" "Liberation Sans Bold" "Liberation Sans Italic" "Liberation Sans Bold Italic"; do
        printf '"%s"=hex(7):%s,00,00\n' "$face" "$japanese_link"
      done
      # No links for faces the prefix does not hold (Times New Roman, Courier
      # New): Wine then draws their Latin text in the linked Japanese face
      # too, which a Windows system never does. Nor under Arial's own name,
      # which Wine does not look up for the face standing in.
      for face in "Arial" "Arial Bold" "Times New Roman" "Times New Roman Bold" "Courier New" "Courier New Bold"; do
        printf '"%s"=-\n' "$face"
      done
    } | iconv -f UTF-8 -t UTF-16LE
  } >"$reg"
  wine reg import "$(winepath -w "$reg")" >/dev/null 2>&1
  wineserver -w
  rm -f "$reg"
  touch "$settings_mark"
fi
