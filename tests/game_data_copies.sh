#!/bin/sh
# Programs built side by side copy their data folder into one `data` folder
# at once (tarnwell_game_data's build-time copy): every copy must succeed and
# leave the files whole, however the copies overlap.
#
# usage: game_data_copies.sh CMAKE GAME-CMAKE-FILE
set -u
cmake=$1 script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src" "$work/src/sub"
i=0
while [ $i -lt 24 ]; do
    head -c 150000 /dev/urandom >"$work/src/f$i.bin"
    i=$((i + 1))
done
echo level >"$work/src/sub/LEVEL.TXT"

round=0
while [ $round -lt 8 ]; do
    rm -rf "$work/dst"
    pids=
    j=0
    while [ $j -lt 6 ]; do
        "$cmake" -DTWL_COPY_FROM="$work/src" -DTWL_COPY_TO="$work/dst" -DTWL_COPY_LOCK="$work/copy.lock" \
            -P "$script" >"$work/copy$j.log" 2>&1 &
        pids="$pids $!"
        j=$((j + 1))
    done
    for pid in $pids; do
        wait "$pid" || { echo "FAIL: a copy failed in round $round"; cat "$work"/copy*.log; exit 1; }
    done
    diff -r "$work/src" "$work/dst" >/dev/null || { echo "FAIL: the copied folder differs in round $round"; exit 1; }
    round=$((round + 1))
done
echo "48 overlapping copies whole"
