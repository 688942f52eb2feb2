#!/bin/bash
# usage: run-par.sh EXE SHARDS [LANGJA]  -- runs gtest shards in parallel, each with own prefix/display
cd /work/wt/fin/build/win64
exe=$1; shards=$2; ja=$3
for i in $(seq 0 $((shards-1))); do
  (
    export WINEPREFIX=/work/wt/fin/build/pfx$((i+1)) WINEARCH=win64 WINEDEBUG=-all GST_DEBUG=0 WINEDLLOVERRIDES="mscoree,mshtml="
    export DISPLAY=:$((22+i)) GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i BW_SCREENSHOT_DIR=$PWD/screenshots HOME=$PWD/null-sound-home
    if [ -n "$ja" ]; then export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8; fi
    wine $exe > /tmp/par-$(basename $exe)-$i$ja.log 2>&1
    echo "exit $?" >> /tmp/par-$(basename $exe)-$i$ja.log
    wineserver -k
  ) &
done
wait
