#!/bin/sh
# Makes the pictures of the README from headless runs of the built programs
# (run scripts/build.sh first): a capture of each example and a recording of
# TWLDEMO2, all in docs/pictures/.
set -eu
cd "$(dirname "$0")/.."
out=docs/pictures
mkdir -p "$out"
build/examples/tarnwell-boxes --headless --capture-dir "$out" \
    --script-text '40 tap T; 60 capture boxes.png; 70 tap Esc'
build/examples/tarnwell-game_loop --headless --capture-dir "$out" \
    --script-text '60 press Right; 60 press Up; 100 release Up; 110 release Right; 140 capture game_loop.png; 150 tap Esc'
build/examples/tarnwell-fade --headless --capture-dir "$out" \
    --script-text '150 capture fade.png; 160 tap Esc'
build/examples/tarnwell-sound_player --data build/data --headless --capture-dir "$out" \
    --script-text '200 capture sound_player.png; 201 quit'
build/examples/tarnwell-toolkit --data build/data --headless --capture-dir "$out" \
    --script-text '1480 press Left; 1500 capture toolkit.png; 1501 quit'
# The machine view in the sprite scene, the pointer on the work layer.
build/twldemo2 --headless --capture-dir "$out" \
    --script-text '430 tap Enter; 460 tap Enter; 640 inspect machine_view.png 420 80; 641 quit'
# The title fading in, the main menu, the graphical menu and the text scene;
# every second frame, as web browsers show GIF delays under 2/100 s slowly.
build/twldemo2 --headless --record "$out/twldemo2.gif" --record-every 2 \
    --script-text '400 tap Enter; 420 tap Down; 425 tap Down; 430 tap Enter; 800 quit'
