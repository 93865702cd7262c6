#!/bin/sh
# A C program's window closed in the middle of its main loop: the program
# must end with exit code 0 and report that its loop was left through the C
# frames (tests/c_loop.c). Run by under_xvfb.sh, on a virtual X server.
#
# usage: under_xvfb.sh c_window.sh C-LOOP SMOKE-HELPER
# Exit code 77 (skipped) when xdotool or the helper are missing.
set -u
program=$1
helper=${2:-}

command -v xdotool >/dev/null 2>&1 || { echo "SKIP: xdotool is not installed"; exit 77; }
command -v import >/dev/null 2>&1 || { echo "SKIP: ImageMagick is not installed"; exit 77; }
[ -n "$helper" ] && [ -x "$helper" ] || { echo "SKIP: the X11 helper was not built"; exit 77; }

log=$(mktemp)
shot=$(mktemp --suffix=.png)
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    rm -f "$log" "$shot"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    cat "$log"
    exit 1
}

"$program" >"$log" 2>&1 &
program_pid=$!
wid=$(timeout 60 xdotool search --sync --name '^C loop' | head -n 1)
[ -n "$wid" ] || fail "no window appeared"
# Inside the loop once its first box shows (however slowly a busy machine
# gets there): the window holds more than the black it starts with.
drawn() {
    import -window "$wid" "$shot" 2>/dev/null || return 1
    set -- $("$helper" colours "$shot")
    [ "${3:-0}" -ge 2 ]
}
deadline=$(($(date +%s) + 60))
until drawn; do
    [ "$(date +%s)" -ge "$deadline" ] && fail "the loop drew nothing"
    sleep 0.1
done
"$helper" close "$wid" || fail "could not ask the window to close"
wait "$program_pid"
status=$?
program_pid=
[ "$status" -eq 0 ] || fail "the program exited with $status"
grep -q '^status 0, [0-9]* frames, cleanup ran$' "$log" || fail "the loop was not left as it should be"
cat "$log"
