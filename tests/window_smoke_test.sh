#!/bin/sh
# The window front end under a virtual X server: the window opens, keys from
# X reach it, its screenshot key writes a picture that is not blank, the
# machine view opens, pauses, resumes and closes, and closing the window
# ends the program with exit code 0; a program that ends by itself closes
# its window at once (the example boxes, after Esc); then the input probe
# (window_input_probe.cpp): held keys, the captured mouse and a virtual
# joystick plugged in and out reach the library.
#
# usage: window_smoke_test.sh TWLDEMO2 DATA-DIR SMOKE-HELPER [INPUT-PROBE [BOXES]]
# Exit code 77 (skipped) when Xvfb, xdotool or the helper are missing.
set -u
demo=$1
data=$2
helper=${3:-}
probe=${4:-}
boxes=${5:-}

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (apt-get install xvfb xdotool)"
        exit 77
    fi
done
if [ -z "$helper" ] || [ ! -x "$helper" ]; then
    echo "SKIP: the X11 helper was not built (libx11-dev missing)"
    exit 77
fi

work=$(mktemp -d)
xvfb_pid=
demo_pid=
cleanup() {
    [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "--- $log"; cat "$log"; }
    done
    exit 1
}

# Waits for the command that follows to succeed, up to a minute: long
# enough for a busy machine, and only a failing run waits it out.
wait_for() {
    deadline=$(($(date +%s) + 60))
    while ! "$@" >/dev/null 2>&1; do
        [ "$(date +%s)" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}

# A display number nobody else uses: Xvfb picks it and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for test -s "$work/display" || fail "Xvfb did not start"
DISPLAY=:$(cat "$work/display")
export DISPLAY
# The software renderer: light and the same on every machine.
SDL_RENDER_DRIVER=software
export SDL_RENDER_DRIVER
# In a sanitizer build, the system's display libraries (D-Bus, the X and GL
# drivers) keep memory until exit; leaks of our own code are checked by the
# headless runs of the same program in the other tests.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS

window_of() {
    timeout 60 xdotool search --sync --name '^TWLDEMO2' | head -n 1
}

title_says_ended() {
    xdotool getwindowname "$1" | grep -q ended
}

# Starts the demo with the given options; sets demo_pid and wid.
start_demo() {
    log=$1
    shift
    "$demo" --data "$data" --capture-dir "$work" "$@" >"$work/$log.log" 2>&1 &
    demo_pid=$!
    wid=$(window_of)
    if [ -z "$wid" ] && grep -q "without the window" "$work/$log.log"; then
        echo "SKIP: twldemo2 was built without the window front end"
        exit 77
    fi
    [ -n "$wid" ] || fail "no window appeared"
    xdotool windowfocus "$wid"
}

# Waits for the program to end with exit status $1.
finish_demo() {
    wait "$demo_pid"
    status=$?
    demo_pid=
    [ "$status" -eq "$1" ] || fail "the program exited with $status, not $1"
}

geometry_is() {
    [ "$(xdotool getwindowgeometry "$1" | sed -n 's/ *Geometry: //p')" = "$2" ]
}
window_position() {
    xdotool getwindowgeometry "$1" | sed -n 's/ *Position: \([0-9-]*,[0-9-]*\).*/\1/p'
}
position_is() {
    [ "$(window_position "$1")" = "$2" ]
}

# The screen's part $2 (WxH+X+Y) shrunk to 80x60 by averaging, into $1.png.
screen_part() {
    import -window root "$work/root.png" && convert "$work/root.png" -crop "$2" +repage -scale 80x60 "$work/$1.png"
}

# The screen's part $2 as $1.png once it has stopped changing.
still_part() {
    screen_part "$1" "$2" && sleep 0.2 && screen_part still "$2" &&
        [ "$(compare -metric AE "$work/$1.png" "$work/still.png" null: 2>&1)" = 0 ]
}

# The screen's part $3 shows what $2.png shows, within $4 of each colour.
part_shows() {
    screen_part "$1" "$3" && [ "$(compare -metric AE -fuzz "$4" "$work/$2.png" "$work/$1.png" null: 2>&1)" = 0 ]
}

# Fullscreen and back, here without a window manager: the window covers the
# screen with the whole picture, then has its old place and size again and
# shows the same as before.
check_fullscreen() {
    if ! command -v import >/dev/null 2>&1; then
        echo "note: ImageMagick is not installed; fullscreen not checked"
        return
    fi
    geometry=$(xdotool getwindowgeometry "$1" | sed -n 's/ *Geometry: //p')
    position=$(xdotool getwindowgeometry "$1" | sed -n 's/ *Position: \([0-9]*\),\([0-9]*\).*/+\1+\2/p')
    [ "$geometry" = 640x480 ] || fail "the window is $geometry, not 640x480"
    wait_for still_part windowed "640x480$position" || fail "the screen does not keep still"
    xdotool key --window "$1" F11
    wait_for geometry_is "$1" 1024x768 || fail "fullscreen did not cover the 1024x768 screen"
    # 3x with 4:3 pixels, centred
    wait_for part_shows full windowed 960x720+32+24 15% || fail "the fullscreen picture is not the windowed one, larger"
    xdotool key --window "$1" F11
    wait_for geometry_is "$1" "$geometry" || fail "the window did not come back to $geometry"
    wait_for part_shows back windowed "640x480$position" 0 || fail "the picture changed after fullscreen and back"
}

# The window's part of the screen, at full size, into $1.png.
window_shot() {
    import -window root "$work/root.png" && convert "$work/root.png" -crop "$2" +repage "$work/$1.png"
}
differs_from() {
    window_shot now "$2" && [ "$(compare -metric AE "$work/$1.png" "$work/now.png" null: 2>&1)" != 0 ]
}
keeps_still() {
    window_shot "$1" "$2" && sleep 0.3 && ! differs_from "$1" "$2"
}

# The machine view: F9 opens it over the picture, the window grown to hold
# it; it follows the running program (its clock line changes), keeps still
# once Space has paused the program at a retrace, follows it again after
# Space, and F9 closes it, the window as before.
check_view() {
    if ! command -v import >/dev/null 2>&1; then
        echo "note: ImageMagick is not installed; the machine view not checked"
        return
    fi
    geometry=$(xdotool getwindowgeometry "$1" | sed -n 's/ *Geometry: //p')
    position=$(window_position "$1")
    xdotool key --window "$1" F9
    wait_for geometry_is "$1" 1024x768 || fail "the view did not grow the window to the 1024x768 screen"
    # Grown, it was moved onto the screen as a whole.
    wait_for position_is "$1" "0,0" || fail "the grown window reaches past the screen ($(xdotool getwindowgeometry "$1"))"
    part=1024x768+0+0
    wait_for window_shot running "$part" || fail "no screenshot of the view"
    wait_for differs_from running "$part" || fail "the view does not follow the running program"
    xdotool key --window "$1" space
    wait_for keeps_still paused "$part" || fail "the paused view does not keep still"
    xdotool key --window "$1" space
    wait_for differs_from paused "$part" || fail "the program did not go on after Space"
    xdotool key --window "$1" F9
    wait_for geometry_is "$1" "$geometry" || fail "the window did not come back to $geometry after the view"
    wait_for position_is "$1" "$position" || fail "the window did not come back to $position after the view"
}

# 1. A start without expanded memory ends after its messages; the window
#    keeps them on the screen, and any key then closes it. The exit status
#    says why the start failed.
start_demo run1 --no-ems
wait_for title_says_ended "$wid" || fail "the program did not end after its messages"
xdotool key --window "$wid" F12
wait_for "$helper" colours "$work/twl0001.png" || fail "F12 wrote no screenshot"
set -- $("$helper" colours "$work/twl0001.png")
[ "${1:-0}" -eq 640 ] && [ "${2:-0}" -eq 400 ] || fail "screenshot is ${1:-?}x${2:-?}, not the 640x400 text screen"
[ "${3:-0}" -ge 2 ] || fail "screenshot is blank"
xdotool key --window "$wid" space
finish_demo 12

# 2. A normal start: a key while the program runs, the machine view, then
#    the window's close button. The session is recorded as a script, which replays headless to
#    the frame the window was closed at.
start_demo run2 --record-script "$work/session.txt"
sleep 1.5
xdotool key --window "$wid" Escape
sleep 0.3
xdotool key --window "$wid" F12
wait_for "$helper" colours "$work/twl0002.png" || fail "F12 wrote no second screenshot"
check_fullscreen "$wid"
check_view "$wid"
"$helper" close "$wid" || fail "could not ask the window to close"
finish_demo 0
grep -q '^[0-9]*\.[0-9]*s press Esc # frame [0-9]*$' "$work/session.txt" || fail "the recorded session lacks the Esc key"
grep -q '^[0-9]*\.[0-9]*s release Esc # frame [0-9]*$' "$work/session.txt" || fail "the recorded session lacks the Esc release"
grep -q 'F12' "$work/session.txt" && fail "the recorded session holds the window's own key"
last=$(sed -n 's/^\([0-9]*\) quit$/\1/p' "$work/session.txt")
[ -n "$last" ] || fail "the recorded session does not end with the window's closing"
"$demo" --headless --data "$data" --script "$work/session.txt" >"$work/replay.log" 2>&1 || fail "the replay failed"
grep -q "^frames $((last + 1))\$" "$work/replay.log" || fail "the replay did not end at frame $last"

# 3. A program that returns closes its window at once, with no key needed.
if [ -n "$boxes" ] && [ -x "$boxes" ]; then
    timeout 30 "$boxes" >"$work/boxes.log" 2>&1 &
    demo_pid=$!
    wid=$(timeout 20 xdotool search --sync --name '^Tarnwell boxes' | head -n 1)
    [ -n "$wid" ] || fail "boxes showed no window"
    xdotool key --window "$wid" Escape
    finish_demo 0
    xdotool search --name '^Tarnwell boxes' >/dev/null && fail "the window of boxes stayed open"
else
    echo "note: no boxes given, closing at the end not checked"
fi

# 4. Keyboard, mouse and joystick input, checked from inside a program.
if [ -n "$probe" ] && [ -x "$probe" ]; then
    timeout 200 "$probe" >"$work/probe.log" 2>&1 || fail "the input probe failed"
    cat "$work/probe.log"
else
    echo "note: no input probe given, input not checked"
fi

echo "window smoke test passed"
exit 0
