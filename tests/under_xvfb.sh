#!/bin/sh
# Runs a program on a virtual X server of its own and exits with its status;
# 77 (skipped) when Xvfb is not installed.
#
# usage: under_xvfb.sh PROGRAM [ARGS...]
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed (apt-get install xvfb)"
    exit 77
fi
work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# A display number nobody else uses: Xvfb picks it and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
tries=100
while [ ! -s "$work/display" ]; do
    tries=$((tries - 1))
    [ "$tries" -le 0 ] && { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    sleep 0.1
done
DISPLAY=:$(cat "$work/display") SDL_RENDER_DRIVER=software \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@"
