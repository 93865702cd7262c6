#!/bin/sh
# The browser build against the native one: the same frames in node as in the
# native headless run, the page in Chromium answering a key with the same
# screen as the native program, and its F9 showing the machine view.
#
#   scripts/web_test.sh NATIVE_BUILD_DIR
set -eu
cd "$(dirname "$0")/.."
native=$(cd "${1:-build}" && pwd)
web=build-web
jobs=${JOBS:-2}
export NODE_PATH=/usr/share/nodejs

emcmake cmake -S . -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTWL_WEB_DATA_DIR="$native/data" \
    -DCMAKE_CROSSCOMPILING_EMULATOR=node >/dev/null
cmake --build "$web" -j "$jobs"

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

# 2. The page in Chromium on virtual time: Down pressed at the menu moves the
# bar to the second entry, pixel for pixel as the native program shows it.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server -d "$web/web" --bind 127.0.0.1 "$port" >/dev/null 2>&1 &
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
sandbox=
[ "$(id -u)" -eq 0 ] && sandbox=--no-sandbox
# The page run on Chromium's virtual time with a test plan ("450 down F9;
# 470 shot"), its canvas at the shot into $2.png.
page_shot() {
    chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync $sandbox --user-data-dir="$tmp/profile" --virtual-time-budget=15000 \
        --dump-dom "http://127.0.0.1:$port/index.html?test=$1" >"$tmp/$2.html" 2>/dev/null ||
        fail "chromium did not load the page"
    python3 - "$tmp/$2.html" "$tmp/$2.png" <<'PY' || fail "the page showed nothing for $1"
import base64, re, sys
m = re.search(r'data:image/png;base64,([A-Za-z0-9+/=]+)', open(sys.argv[1]).read())
if not m: sys.exit(1)
open(sys.argv[2], 'wb').write(base64.b64decode(m.group(1)))
PY
}
page_shot "450%20down%20ArrowDown;455%20up%20ArrowDown;520%20shot" page
"$native/twldemo2" --headless --script-text "450 press Down; 455 release Down; 520 capture native.png; 521 quit" \
    --data "$native/data" --capture-dir "$tmp" >/dev/null
differing=$(compare -metric AE "$tmp/page.png" "$tmp/native.png" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "the page's screen differs from the native one in $differing pixels"
echo "web_test: Chromium shows the menu after the key, the same pixels as native"

# 3. F9 on the page shows the machine view in place of the screen: its layers
# and palette as the native view of the same frame shows them (the clock
# lines below differ, real time against virtual).
page_shot "450%20down%20F9;452%20up%20F9;470%20shot" view
"$native/twldemo2" --headless --script-text "470 quit" --inspect 469:native-view.png --data "$native/data" \
    --capture-dir "$tmp" >/dev/null
[ "$(identify -format %wx%h "$tmp/view.png")" = 1280x800 ] || fail "the page's view is not 1280x800"
for part in 660x440+0+0 600x580+670+0; do
    convert "$tmp/view.png" -crop "$part" +repage "$tmp/page-part.png"
    convert "$tmp/native-view.png" -crop "$part" +repage "$tmp/native-part.png"
    differing=$(compare -metric AE "$tmp/page-part.png" "$tmp/native-part.png" null: 2>&1 || true)
    [ "$differing" = 0 ] || fail "the page's machine view differs from the native one in $differing pixels of $part"
done
echo "web_test: F9 on the page shows the machine view, its layers and memory as native"
