#!/bin/sh
# A C program's window closed in the middle of its main loop, under a
# virtual X server: the program must end with exit code 0 and report that
# its loop was left through the C frames (tests/c_loop.c).
#
# usage: c_window.sh C-LOOP SMOKE-HELPER
# Exit code 77 (skipped) when Xvfb, xdotool or the helper are missing.
set -u
program=$1
helper=${2:-}

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -n "$helper" ] && [ -x "$helper" ] || { echo "SKIP: the X11 helper was not built"; exit 77; }

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    cat "$work/program.log" 2>/dev/null
    exit 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
tries=600
while [ ! -s "$work/display" ]; do
    tries=$((tries - 1))
    [ "$tries" -le 0 ] && fail "Xvfb did not start"
    sleep 0.1
done
DISPLAY=:$(cat "$work/display") SDL_RENDER_DRIVER=software
export DISPLAY SDL_RENDER_DRIVER
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
wid=$(timeout 60 xdotool search --sync --name '^C loop' | head -n 1)
[ -n "$wid" ] || fail "no window appeared"
sleep 1  # well inside the loop: it draws a frame at every retrace
"$helper" close "$wid" || fail "could not ask the window to close"
wait "$program_pid"
status=$?
program_pid=
[ "$status" -eq 0 ] || fail "the program exited with $status"
grep -q '^status 0, [0-9]* frames, cleanup ran$' "$work/program.log" || fail "the loop was not left as it should be"
cat "$work/program.log"
