#!/bin/bash
# Runs a Wine test program as CTest does: in a slot of its own, a virtual
# display and a copy of the prepared Wine prefix (build/wineprefix, made by
# tools/setup.sh), so that test programs run side by side and share neither
# focus and real input nor the registry, named objects, Wine's processes or
# the temporary folder.
#   tools/wine-test.sh build/win64/bin/editor_tests.exe --gtest_filter=...
# A slot is build/wine-slots/<n>, held through a lock while a test runs. Its
# prefix copy is kept for the next test and copied again only when the
# prepared prefix has changed since; every run starts on the prepared
# prefix's registry, an empty temporary folder, a new Wine server and a new
# display, and ends them when it ends.
#   BW_WINE_SLOTS     most slots used at once (default twice the cores)
#   BW_DISPLAY_FIRST  first display number tried for a slot's display (90)
source "$(dirname "$0")/env.sh"
master=$WINEPREFIX
if [ ! -f "$master/system.reg" ]; then
  echo "wine-test: no prepared prefix in $master (tools/setup.sh makes it)" >&2
  exit 2
fi
slots=$BW_BUILD/wine-slots
limit=${BW_WINE_SLOTS:-$(($(nproc) * 2))}
mkdir -p "$slots"

# The first free slot; all taken means waiting for one. Nothing that may
# outlive this script keeps the lock's descriptor (9) open.
slot=""
while [ -z "$slot" ]; do
  for ((n = 0; n < limit; n++)); do
    exec 9>"$slots/$n.lock"
    if flock -n 9; then
      slot=$n
      break
    fi
    exec 9>&-
  done
  [ -n "$slot" ] || sleep 0.5
done
dir=$slots/$slot
prefix=$dir/prefix
mkdir -p "$dir"
export WINEPREFIX=$prefix

# What a run ended by a time-out left behind in this slot.
stop_slot() {
  if [ -d "$prefix" ]; then
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
  fi
  if [ -f "$dir/xvfb.pid" ]; then
    local pid
    pid=$(cat "$dir/xvfb.pid")
    if [ -n "$pid" ] && grep -qs Xvfb "/proc/$pid/cmdline"; then
      kill "$pid" 2>/dev/null
      while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    fi
    rm -f "$dir/xvfb.pid"
  fi
}
stop_slot

# A copy of the prepared prefix, taken again when anything in it is newer.
if [ ! -f "$dir/copied" ] || [ -n "$(find "$master" -newer "$dir/copied" -print -quit)" ]; then
  touch "$dir/copying"
  rm -rf "$prefix" "$prefix.new"
  cp -a "$master" "$prefix.new"
  mv "$prefix.new" "$prefix"
  mv "$dir/copying" "$dir/copied"
else
  cp -p "$master"/*.reg "$prefix"/
  rm -rf "$prefix"/drive_c/users/*/AppData/Local/Temp/* "$prefix"/drive_c/users/*/Temp/* \
    "$prefix"/drive_c/windows/temp/*
fi

# A display of its own: the first free number from BW_DISPLAY_FIRST. Xvfb
# writes its number to the file once it takes connections; a number another
# server took first ends this one, and the next number is tried.
n=${BW_DISPLAY_FIRST:-90}
while :; do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    rm -f "$dir/display"
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -displayfd 8 8>"$dir/display" 9>&- >/dev/null 2>&1 &
    xvfb=$!
    while kill -0 "$xvfb" 2>/dev/null && [ ! -s "$dir/display" ]; do sleep 0.05; done
    if [ -s "$dir/display" ] && kill -0 "$xvfb" 2>/dev/null; then
      echo "$xvfb" >"$dir/xvfb.pid"
      break
    fi
  fi
  n=$((n + 1))
done
export DISPLAY=":$n"
echo "wine-test: slot $slot, display $DISPLAY"

# Test programs and the programs they start write beside themselves (a
# default book, an edition's marker folder): each run has a folder of its own,
# links to the built files of the program's folder.
args=("$@")
if [ -f "$1" ]; then
  rm -rf "$dir/bin"
  cp -al "$(dirname "$1")" "$dir/bin"
  args[0]=$dir/bin/$(basename "$1")
fi

"$BW_ROOT/tools/wine-run.sh" "${args[@]}" 9>&-
status=$?
stop_slot
exit $status
