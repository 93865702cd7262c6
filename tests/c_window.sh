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
[ -n "$helper" ] && [ -x "$helper" ] || { echo "SKIP: the X11 helper was not built"; exit 77; }

log=$(mktemp)
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    rm -f "$log"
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
sleep 1  # well inside the loop: it draws a frame at every retrace
"$helper" close "$wid" || fail "could not ask the window to close"
wait "$program_pid"
status=$?
program_pid=
[ "$status" -eq 0 ] || fail "the program exited with $status"
grep -q '^status 0, [0-9]* frames, cleanup ran$' "$log" || fail "the loop was not left as it should be"
cat "$log"
