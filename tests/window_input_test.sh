#!/bin/sh
# The window's keyboard, mouse and joystick input under a virtual X server:
# runs the input probe (see window_input_probe.cpp) on a fresh Xvfb display.
#
# usage: window_input_test.sh TWLDEMO2 DATA-DIR SMOKE-HELPER INPUT-PROBE
# Exit code 77 (skipped) when Xvfb, xdotool or the probe are missing.
set -u
probe=${4:-}

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (apt-get install xvfb xdotool)"
        exit 77
    fi
done
if [ -z "$probe" ] || [ ! -x "$probe" ]; then
    echo "SKIP: the input probe was not built (no window front end)"
    exit 77
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
tries=100
while [ ! -s "$work/display" ]; do
    tries=$((tries - 1))
    [ "$tries" -le 0 ] && { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    sleep 0.1
done
DISPLAY=:$(cat "$work/display")
SDL_RENDER_DRIVER=software
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export DISPLAY SDL_RENDER_DRIVER ASAN_OPTIONS

timeout 60 "$probe"
