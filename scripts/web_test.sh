#!/bin/sh
# The browser build against the native one: the same frames in node as in the
# native headless run, and the page in Chromium answering a key with the
# same screen as the native program and F9 with the machine view; then a program of one's own built from
# the installed browser package, in node and in Chromium.
#
#   scripts/web_test.sh NATIVE_BUILD_DIR
set -eu
cd "$(dirname "$0")/.."
native=$(cd "${1:-build}" && pwd)
web=build-web
jobs=${JOBS:-$(nproc)}

# As a user builds it: no settings, nothing in the environment (the
# toolkit's resampler source fetched first, as build.sh web does).
scripts/samplerate_source.sh "$web/_deps" >/dev/null || true
env -u NODE_PATH emcmake cmake -S . -B "$web" -G Ninja >/dev/null
env -u NODE_PATH cmake --build "$web" -j "$jobs" --target all twldemo2-node toolkit-node

tmp=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "web_test: $*" >&2
    exit 1
}

# 1. Headless in node: the hash of every frame equals the native run's.
n=0
while IFS= read -r script; do
    n=$((n + 1))
    mkdir "$tmp/native$n" "$tmp/web$n"
    "$native/twldemo2" --headless --script-text "$script" --data "$native/data" --hashes "$tmp/native$n.txt" \
        --capture-dir "$tmp/native$n" >/dev/null
    node --no-experimental-fetch "$web/twldemo2-node.js" --headless --script-text "$script" --data "$native/data" \
        --hashes "$tmp/web$n.txt" --capture-dir "$tmp/web$n" >/dev/null
    cmp -s "$tmp/native$n.txt" "$tmp/web$n.txt" || fail "frame hashes differ from the native run for: $script"
    for shot in "$tmp/native$n"/*.png; do
        [ -e "$shot" ] || continue
        differing=$(compare -metric AE "$shot" "$tmp/web$n/${shot##*/}" null: 2>&1 || true)
        [ "$differing" = 0 ] || fail "capture ${shot##*/} differs from the native one in $differing pixels"
    done
    echo "web_test: node run $n: $(wc -l <"$tmp/web$n.txt") frames, the same hashes as native"
done <<'SCRIPTS'
400 capture menu.png; 400 tap Down; 403 tap Down; 406 tap Down; 409 tap Enter
430 tap Enter; 470 tap Down; 473 tap Down; 476 tap Enter; 900 tap Esc; 1000 tap Esc; 1040 tap Down; 1043 tap Down; 1046 tap Down; 1049 tap Enter; 1100 quit
430 tap Down; 433 tap Down; 436 tap Enter; 1400 tap Esc; 1500 tap Up; 1503 tap Enter
430 tap Enter; 460 tap Enter; 560 tap Enter; 620 tap Enter; 680 tap Enter; 740 tap Enter; 900 tap Down; 903 tap Down; 906 tap Down; 909 tap Down; 912 tap Enter; 1500 tap Esc; 1600 quit
SCRIPTS

# The toolkit example (a PNG sheet, a font file, a 16-bit stereo WAV
# resampled, a blender map, a file written) in node: the same frames and
# the same sound as natively, and the same high score file.
mkdir "$tmp/kit-native" "$tmp/kit-web"
cp "$native/data/ships.png" "$native/data/chime.wav" "$native/data/hitech.fnt" "$tmp/kit-native/"
cp "$tmp/kit-native/"* "$tmp/kit-web/"
kit_script="100 press Left; 160 release Left; 900 tap Esc"
"$native/examples/tarnwell-toolkit" --headless --script-text "$kit_script" --data "$tmp/kit-native" \
    --hashes "$tmp/kit-native.txt" --audio "$tmp/kit-native.wav" >/dev/null
node --no-experimental-fetch "$web/examples/toolkit-node.js" --headless --script-text "$kit_script" --data "$tmp/kit-web" \
    --hashes "$tmp/kit-web.txt" --audio "$tmp/kit-web.wav" >/dev/null
cmp -s "$tmp/kit-native.txt" "$tmp/kit-web.txt" || fail "the toolkit example's frame hashes in node differ from the native ones"
if ls -d "$web"/_deps/libsamplerate-*/src >/dev/null 2>&1; then
    cmp -s "$tmp/kit-native.wav" "$tmp/kit-web.wav" || fail "the toolkit example's sound in node differs from the native one"
else
    echo "web_test: the resampler's source could not be fetched: the toolkit example's sound is not compared" >&2
fi
cmp -s "$tmp/kit-native/HISCORE.DAT" "$tmp/kit-web/HISCORE.DAT" || fail "the toolkit example's high score file differs"
echo "web_test: the toolkit example in node: $(wc -l <"$tmp/kit-web.txt") frames and its sound the same as native"

# Serves folder $1 on a free port of the loopback; sets server and port.
serve() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    python3 -m http.server -d "$1" --bind 127.0.0.1 "$port" >/dev/null 2>&1 &
    server=$!
    # Up to a minute for the server to answer (a busy machine starts it late).
    python3 - "$port" <<'PY' || fail "the web server did not start"
import socket, sys, time
for _ in range(600):
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=1).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.1)
sys.exit(1)
PY
}

# Loads page $1 (with its query) in Chromium on virtual time with profile
# folder $2 and writes the page as it then is to $3; the screens of its test
# plan's shots go to $3.0.png, $3.1.png ... in the plan's order.
sandbox=
[ "$(id -u)" -eq 0 ] && sandbox=--no-sandbox
load_page() {
    chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync $sandbox --user-data-dir="$2" --virtual-time-budget=15000 \
        --dump-dom "http://127.0.0.1:$port/$1" >"$3" 2>/dev/null || fail "chromium did not load $1"
    python3 - "$3" <<'PY'
import base64, re, sys
shots = re.findall(r'data:image/png;base64,([A-Za-z0-9+/=]+)', open(sys.argv[1]).read())
for i, shot in enumerate(shots): open('%s.%d.png' % (sys.argv[1], i), 'wb').write(base64.b64decode(shot))
PY
}

# Fails unless pictures $1 and $2 are the same, pixel for pixel; $3 says what.
same_pixels() {
    [ -s "$1" ] || fail "$3: the page showed no screen"
    differing=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
    [ "$differing" = 0 ] || fail "$3: the page's screen differs from the native one in $differing pixels"
}

# Fails unless the shots of page $1 ($1.0.png, $1.1.png ...) are the native
# captures $2F.png of the frames F of $4, in order; $3 says what.
same_frames() {
    i=0
    for f in $4; do
        same_pixels "$1.$i.png" "$2$f.png" "$3 at frame $f"
        i=$((i + 1))
    done
}

# The lines the program printed in page $1 (kept by a test run).
printed() {
    python3 -c 'import html, re, sys
m = re.search(r"<pre id=\"out\">(.*?)</pre>", open(sys.argv[1]).read(), re.S)
print(html.unescape(m.group(1)) if m else "", end="")' "$1"
}

# 2. The page in Chromium on virtual time: Down pressed at the menu moves the
# bar to the second entry, pixel for pixel as the native program shows it.
serve "$web/web"
load_page "index.html?test=450%20down%20ArrowDown;455%20up%20ArrowDown;520%20shot" "$tmp/profile" "$tmp/page.html"
"$native/twldemo2" --headless --script-text "450 press Down; 455 release Down; 520 capture native.png; 521 quit" \
    --data "$native/data" --capture-dir "$tmp" >/dev/null
same_pixels "$tmp/page.html.0.png" "$tmp/native.png" "the demo's menu"
echo "web_test: Chromium shows the menu after the key, the same pixels as native"

# Down held a second, with the browser's own repeats in between: the page
# passes those on to nobody, the keyboard repeats the key itself, and the
# bar lands where the native program's held key puts it ("Exit to DOS").
load_page "index.html?test=400%20down%20ArrowDown;420%20repeat%20ArrowDown;425%20repeat%20ArrowDown;430%20repeat%20ArrowDown;470%20up%20ArrowDown;520%20shot" \
    "$tmp/profile-held" "$tmp/held.html"
"$native/twldemo2" --headless --script-text "400 press Down; 470 release Down; 520 capture held.png; 521 quit" \
    --data "$native/data" --capture-dir "$tmp" >/dev/null
same_pixels "$tmp/held.html.0.png" "$tmp/held.png" "the demo's menu after a held key"
echo "web_test: a key held in Chromium repeats as the native keyboard's, not as the browser's"

# 3. The sound example's page, before the page may play sound: the program
# has its card all the same, and shows what the native program shows. The
# page runs on the browser's clock, so each screen is taken in the middle of
# the stretch it stays for, from each step of the program (the last ones,
# waiting for the sounds to end, hang on the sound's timing).
frames="20 55 90 125 175 245 315 385 455"
plan= script=
for f in $frames; do plan="$plan$f%20shot;" script="$script$f capture sound$f.png; "; done
load_page "sound_player.html?test=$plan" "$tmp/sound-profile" "$tmp/sound.html"
"$native/examples/tarnwell-sound_player" --headless --script-text "$script" --data "$native/data" --capture-dir "$tmp" \
    >/dev/null
same_frames "$tmp/sound.html" "$tmp/sound" "the sound player" "$frames"
echo "web_test: the sound player's page has its card and shows the native screens at frames $frames"

# Fails unless machine views $1 (the page's) and $2 (native) are the same in
# each of the parts $4 (WxH+X+Y); $3 says what.
same_view() {
    [ -s "$1" ] || fail "$3: the page showed no machine view"
    [ "$(identify -format %wx%h "$1")" = 1280x800 ] || fail "$3: the page's view is not 1280x800"
    for part in $4; do
        convert "$1" -crop "$part" +repage "$tmp/page-part.png"
        convert "$2" -crop "$part" +repage "$tmp/native-part.png"
        same_pixels "$tmp/page-part.png" "$tmp/native-part.png" "$3, its part $part"
    done
}

# F9 on the page shows the machine view in place of the screen: its layers,
# palette and memory as the native view of the same frame shows them (the
# clock lines below differ, real time against virtual).
load_page "index.html?test=450%20down%20F9;452%20up%20F9;470%20shot" "$tmp/profile" "$tmp/view.html"
"$native/twldemo2" --headless --script-text "471 quit" --inspect 470:native-view.png --data "$native/data" \
    --capture-dir "$tmp" >/dev/null
same_view "$tmp/view.html.0.png" "$tmp/native-view.png" "the machine view" "660x440+0+0 600x580+670+0"
echo "web_test: F9 on the page shows the machine view, its layers and memory as native"

# An animated program (a ship steered by a held key among moving balls, the
# program's own frame count drawn each frame): the page's screen at each
# frame is the native capture of that frame, from the first frames to those
# after several saves of drive C: (which must not shift the page's clock).
frames="1 10 140 400 900"
plan="60%20down%20ArrowRight;100%20up%20ArrowRight;" script="60 press Right; 100 release Right; "
for f in $frames; do plan="$plan$f%20shot;" script="$script$f capture loop$f.png; "; done
load_page "game_loop.html?test=${plan}901%20down%20Escape" "$tmp/loop-profile" "$tmp/loop.html"
"$native/examples/tarnwell-game_loop" --headless --script-text "${script}901 quit" --capture-dir "$tmp" >/dev/null
same_frames "$tmp/loop.html" "$tmp/loop" "the game loop" "$frames"
echo "web_test: an animated program's page shows the native frames at $frames"

# The machine view's Space and N on the page: paused at the retrace after
# Space (the view says so), N lets the program on by one frame and pauses
# again, Space goes on; each held view shows the layers and memory of its
# frame as the native view does, and once the view is closed the program
# shows the native frame, as if it had never stood still.
held="660x420+0+20 600x580+670+0"
load_page "game_loop.html?test=450%20down%20F9;450%20up%20F9;455%20shot;460%20down%20Space;460%20up%20Space;461%20shot;461%20down%20KeyN;461%20up%20KeyN;462%20shot;462%20down%20Space;462%20up%20Space;470%20shot;480%20down%20F9;480%20up%20F9;520%20shot;521%20down%20Escape" \
    "$tmp/pause-profile" "$tmp/pause.html"
"$native/examples/tarnwell-game_loop" --headless --capture-dir "$tmp" \
    --script-text "455 inspect view455.png; 461 inspect view461.png; 462 inspect view462.png; 470 inspect view470.png; 520 capture loop520.png; 521 quit" >/dev/null
same_view "$tmp/pause.html.0.png" "$tmp/view455.png" "the running view at 455" "1280x20+0+0 $held"
same_view "$tmp/pause.html.1.png" "$tmp/view461.png" "the view paused at 461" "$held"
same_view "$tmp/pause.html.2.png" "$tmp/view462.png" "the view stepped to 462" "$held"
same_view "$tmp/pause.html.3.png" "$tmp/view470.png" "the view going on at 470" "1280x20+0+0 $held"
for i in 1 2; do
    convert "$tmp/pause.html.$i.png" -crop 1280x20+0+0 +repage "$tmp/page-part.png"
    convert "$tmp/view455.png" -crop 1280x20+0+0 +repage "$tmp/native-part.png"
    differing=$(compare -metric AE "$tmp/page-part.png" "$tmp/native-part.png" null: 2>&1 || true)
    [ "$differing" != 0 ] || fail "the view held at frame $((460 + i)) does not say it is paused"
done
same_pixels "$tmp/pause.html.4.png" "$tmp/loop520.png" "the game loop at frame 520 after the pause"
echo "web_test: Space and N on the page pause, step one frame and go on, as the native view shows"

# The Esc that lets the pointer lock go does not reach the program; an Esc
# later does (boxes ends on Esc).
status_of() { sed -n 's/.*id="status">\([^<]*\)<.*/\1/p' "$1"; }
load_page "boxes.html?test=60%20unlock;60%20down%20Escape;62%20up%20Escape" "$tmp/boxes-profile" "$tmp/boxes1.html"
[ "$(status_of "$tmp/boxes1.html")" = Running ] ||
    fail "the Esc that ended the pointer lock reached the program ($(status_of "$tmp/boxes1.html"))"
load_page "boxes.html?test=60%20unlock;90%20down%20Escape;92%20up%20Escape" "$tmp/boxes-profile" "$tmp/boxes2.html"
[ "$(status_of "$tmp/boxes2.html")" = "Ended (0)" ] ||
    fail "an Esc after the pointer lock ended did not reach the program ($(status_of "$tmp/boxes2.html"))"
echo "web_test: the Esc that ends the pointer lock stays the browser's"

# 4. A user's own program (tests/own_game) built outside the tree against the
# installed browser build, with nothing in the environment, and natively
# against the installed native build: the same frames in node as natively,
# its page titled with its name and showing the same screen (a box more each
# frame: the same frame), and what it wrote on drive C: in one page load read
# back in the next.
cmake --install "$web" --prefix "$tmp/web-prefix" >/dev/null
cmake --install "$native" --prefix "$tmp/native-prefix" >/dev/null
game=$tmp/own_game
cp -r tests/own_game "$game"
mkdir "$game/data"
env -u NODE_PATH emcmake cmake -S "$game" -B "$game/web" -G Ninja -DCMAKE_FIND_ROOT_PATH="$tmp/web-prefix" \
    >"$tmp/game-web.log" 2>&1 || { cat "$tmp/game-web.log"; fail "configuring the program for the browser"; }
# First with its data folder still empty: a page without a data package.
env -u NODE_PATH cmake --build "$game/web" >>"$tmp/game-web.log" 2>&1 ||
    { tail -30 "$tmp/game-web.log"; fail "building the page of a program without data files"; }
[ -s "$game/web/web/own_game.wasm" ] && [ ! -e "$game/web/web/own_game.data" ] ||
    fail "the page of a program without data files is not as it should be"
cp "$native/data/twl.bmp" "$game/data/"
env -u NODE_PATH cmake --build "$game/web" --target all own_game-node >>"$tmp/game-web.log" 2>&1 ||
    { tail -30 "$tmp/game-web.log"; fail "building the program's page"; }
[ -s "$game/web/web/own_game.data" ] || fail "a file added to the data folder did not make a data package"
cmake -S "$game" -B "$game/native" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/native-prefix" >"$tmp/game.log" 2>&1 &&
    cmake --build "$game/native" >>"$tmp/game.log" 2>&1 || { tail -30 "$tmp/game.log"; fail "building the program natively"; }
for run in native node; do
    cp -r "$game/data" "$tmp/drive-$run"
done
"$game/native/own_game" --headless --frames 40 --data "$tmp/drive-native" --hashes "$tmp/game-native.txt" \
    --script-text "10 capture game.png" --capture-dir "$tmp" >/dev/null
node --no-experimental-fetch "$game/web/own_game-node.js" --headless --frames 40 --data "$tmp/drive-node" \
    --hashes "$tmp/game-node.txt" >/dev/null
cmp -s "$tmp/game-native.txt" "$tmp/game-node.txt" || fail "the program's frame hashes in node differ from the native ones"
# Without --data, from another folder, it finds its files beside it, as the
# native program does, and its messages bear its own name.
mkdir "$tmp/elsewhere"
(cd "$tmp/elsewhere" && node --no-experimental-fetch "$game/web/own_game-node.js" --headless --frames 5) \
    >"$tmp/node-own.txt" 2>&1
grep -q '^picture 0$' "$tmp/node-own.txt" || fail "the node program did not find its data beside it ($(cat "$tmp/node-own.txt"))"
node --no-experimental-fetch "$game/web/own_game-node.js" --bogus >"$tmp/node-bad.txt" 2>&1 &&
    fail "the node program took a bad option"
grep -q "^own_game-node: unknown option '--bogus'" "$tmp/node-bad.txt" ||
    fail "the node program's message does not bear its name ($(cat "$tmp/node-bad.txt"))"
echo "web_test: the program built from the installed package: $(wc -l <"$tmp/game-node.txt") frames in node, the same hashes as native"
serve "$game/web/web"
load_page "index.html?test=10%20shot" "$tmp/game-profile" "$tmp/game1.html"
grep -q '<title>Own game</title>' "$tmp/game1.html" || fail "the page's title is not the program's name"
same_pixels "$tmp/game1.html.0.png" "$tmp/game.png" "the program's page"
[ "$(printed "$tmp/game1.html")" = "$(printf 'picture 0\nmark written')" ] ||
    fail "the first load did not write its mark on drive C: ($(printed "$tmp/game1.html"))"
load_page "index.html?test=5%20forget" "$tmp/game-profile" "$tmp/game2.html"
[ "$(printed "$tmp/game2.html")" = "$(printf 'picture 0\nmark read')" ] ||
    fail "the reload did not read back what the first load wrote on drive C: ($(printed "$tmp/game2.html"))"
# That load then reset the drive: the next starts with the page's own files.
load_page "index.html?test=" "$tmp/game-profile" "$tmp/game3.html"
[ "$(printed "$tmp/game3.html")" = "$(printf 'picture 0\nmark written')" ] ||
    fail "the drive kept the program's file after a reset ($(printed "$tmp/game3.html"))"
load_page "index.html?args=--bogus&test=" "$tmp/game-profile" "$tmp/game4.html"
printed "$tmp/game4.html" | grep -q "^own_game: unknown option '--bogus'" ||
    fail "the page's message does not bear the program's name ($(printed "$tmp/game4.html"))"
echo "web_test: its page shows its name and screen, keeps drive C: across a reload, and resets it"
