#!/bin/sh
# Installs Tarnwell into a temporary prefix and builds the examples against
# it with its CMake package and with pkg-config; runs them headless; checks
# that the installed headers need nothing from the source tree and that the
# installed programs find their data from another folder; builds a C-only
# project with tarnwell_game_data (tests/own_game) into a release folder.
#
# usage: installed_tree.sh BUILD-DIR CMAKE GENERATOR C-COMPILER CXX-COMPILER
# Exit code 77 (skipped) when pkg-config is missing.
set -u
build=$1 cmake=$2 generator=$3 cc=$4 cxx=$5
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "--- $log"; tail -n 40 "$log"; }
    done
    exit 1
}

# Runs an example headless for a few frames, then Esc; it must end by itself
# with status 0 and leave its capture, and need no window library to start
# (the window front end loads them when it opens a window).
run_example() {
    if ldd "$1" 2>/dev/null | grep -Eq 'libSDL2|libX11'; then fail "$1 needs window libraries to start"; fi
    (cd "$work" && "$1" --headless --frames 400 --capture-dir "$work" \
        --script-text "20 capture $2.png; 30 tap Esc") >"$work/run.log" 2>&1 || fail "$1 failed"
    [ -s "$work/$2.png" ] || fail "$1 wrote no capture"
    grep -q '^frames' "$work/run.log" || fail "$1 did not end normally"
    rm -f "$work/$2.png"
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install"

# Headers are copies of the source tree's: include/tarnwell/ as it is, the
# machine's and the front ends' headers under it in pc/ and host/.
[ -f "$prefix/include/tarnwell/pc/machine.h" ] || fail "the machine headers are not installed"
[ -f "$prefix/include/tarnwell/host/headless/headless.h" ] || fail "the headless front end's header is not installed"
source=$(cd "$(dirname "$0")/.." && pwd)
for header in $(cd "$prefix/include/tarnwell" && find . -type f); do
    case $header in
    ./pc/* | ./host/*) original=$source/$header ;;
    *) original=$source/include/tarnwell/$header ;;
    esac
    cmp -s "$prefix/include/tarnwell/$header" "$original" || fail "installed $header is not the source's"
done

# C code is compiled with -fexceptions, so that closing the window can end
# a program through its C frames.
grep -q 'COMPILE_LANGUAGE:C>:-fexceptions' "$(find "$prefix" -name TarnwellTargets.cmake)" ||
    fail "Tarnwell::run does not compile C code with -fexceptions"
grep -q '^Cflags: -fexceptions' "$(find "$prefix" -name tarnwell.pc)" || fail "tarnwell.pc lacks -fexceptions"

# A C++ program that wires its own machine to the headless front end, built
# with pkg-config while the examples build.
cat >"$work/own.cpp" <<'PROGRAM'
#include <tarnwell/host/headless/headless.h>
#include <tarnwell/pc/machine.h>
#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

int main() {
    pc::Machine machine;
    host::HeadlessFrontEnd screen;
    machine.set_front_end(&screen);
    twl::Program program(machine);
    if (TWLinit(1, 0) != 0) return 1;
    TWLinitvga();
    TWLboxf(0, 0, 0, 9, 9, 4);
    TWLwait(5);
    TWLclose();
    const host::Picture shot = screen.picture();  // the last frame shown
    return shot.width == 320 && shot.rgb[0] == 0xAA0000 ? 0 : 1;
}
PROGRAM
own_build=
if command -v pkg-config >/dev/null 2>&1; then
    # shellcheck disable=SC2046
    "$cxx" -std=c++20 -o "$work/own" "$work/own.cpp" \
        $(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs tarnwell) >"$work/own.log" 2>&1 &
    own_build=$!
fi

# The CMake package.
examples=$prefix/share/tarnwell/examples
"$cmake" -S "$examples" -B "$work/cmake" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$work/cmake.log" 2>&1 || fail "configuring the examples"
"$cmake" --build "$work/cmake" -j 2 --target boxes game_loop >>"$work/cmake.log" 2>&1 ||
    fail "building the examples with find_package"
run_example "$work/cmake/boxes" boxes
run_example "$work/cmake/game_loop" game_loop

# pkg-config, with the Makefile shipped beside the examples.
if command -v pkg-config >/dev/null 2>&1; then
    cp -r "$examples" "$work/make"
    # As the README says: the folder named on make's command line.
    make -j 2 -C "$work/make" PKG_CONFIG_PATH="$prefix/lib/pkgconfig" CC="$cc" CXX="$cxx" boxes game_loop \
        >"$work/make.log" 2>&1 || fail "building the examples with pkg-config"
    run_example "$work/make/boxes" boxes
    run_example "$work/make/game_loop" game_loop
    wait "$own_build" || fail "building a program on its own machine"
    "$work/own" || fail "the program on its own machine did not draw"
else
    echo "SKIP: pkg-config is not installed"
    exit 77
fi

# The installed programs with data files, started from another folder.
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && "$prefix/bin/twldemo2" --headless --script-text "200 quit") >"$work/demo.log" 2>&1 ||
    fail "the installed twldemo2 failed"
grep -q 'not found' "$work/demo.log" && fail "the installed twldemo2 did not find its data"
(cd "$work/elsewhere" && "$prefix/bin/tarnwell-sound_player" --headless --frames 100 --audio sound.wav) \
    >"$work/sound.log" 2>&1 || fail "the installed sound player failed"
grep -q 'not found' "$work/sound.log" && fail "the installed sound player did not find its WAV files"
# Without its WAV files it fails, saying which.
(cd "$work/elsewhere" && "$prefix/bin/tarnwell-sound_player" --headless --frames 100 --data .) >"$work/nosound.log" 2>&1 &&
    fail "the sound player without its WAV files ended with status 0"
grep -q 'TICK.WAV not found' "$work/nosound.log" || fail "the sound player did not name its missing WAV files"

# A game of one's own: a C-only project with its data beside it in the
# build folder, then installed as a release folder and started from
# elsewhere, where a second run reads back what the first wrote on drive C:.
game=$work/own_game
cp -r "$here/own_game" "$game"
mkdir "$game/data"
cp "$prefix/share/twldemo2/data/twl.bmp" "$game/data/"
"$cmake" -S "$game" -B "$game/build" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
    >"$work/game.log" 2>&1 || fail "configuring a C-only project"
"$cmake" --build "$game/build" >>"$work/game.log" 2>&1 || fail "building a C-only project"
(cd "$work/elsewhere" && "$game/build/own_game" --headless --frames 30) >"$work/run.log" 2>&1 ||
    fail "the game failed in its build folder"
grep -q '^picture 0$' "$work/run.log" || fail "the game did not find its data in its build folder"
"$cmake" --install "$game/build" --prefix "$work/release" >>"$work/game.log" 2>&1 || fail "installing the game"
for expect in "mark written" "mark read"; do
    (cd "$work/elsewhere" && "$work/release/bin/own_game" --headless --frames 30) >"$work/run.log" 2>&1 ||
        fail "the released game failed"
    grep -q '^picture 0$' "$work/run.log" || fail "the released game did not find its data"
    grep -q "^$expect\$" "$work/run.log" || fail "the released game did not say: $expect"
done
echo "installed into $prefix: $(du -sk "$prefix" | cut -f1) KiB"
exit 0
