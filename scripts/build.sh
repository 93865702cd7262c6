#!/bin/sh
# Builds Tarnwell on a Debian machine and runs the demonstration program or
# every test.
#
#   scripts/build.sh demo [twldemo2 options]   build in build/, run the program
#   scripts/build.sh test                      build/ + ctest, then build-asan/
#                                              (ASan + UBSan) + ctest, then the
#                                              browser build against the native
#   scripts/build.sh web                       the browser version in build-web/web/
#   scripts/build.sh deps [test]               only check the Debian packages
#
# Missing Debian packages are installed with apt-get when run as root;
# otherwise the exact apt-get line is printed and the script stops.
set -eu

cd "$(dirname "$0")/.."

jobs=2
base_packages="cmake ninja-build g++ libsdl2-dev libgtest-dev libbenchmark-dev libpng-dev libgif-dev pkgconf"
test_packages="xvfb xdotool imagemagick sox liballegro4-dev"
web_packages="emscripten nodejs"
browser_packages="chromium"

# Checks (and as root installs) the packages named in $@.
need_packages() {
    if ! command -v dpkg-query >/dev/null 2>&1; then
        echo "build.sh: not a Debian system; make sure these are installed: $*" >&2
        return 0
    fi
    missing=
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $pkg"
        fi
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "build.sh: installing$missing"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update
        # shellcheck disable=SC2086
        apt-get install -y --no-install-recommends $missing
    else
        echo "build.sh: missing Debian packages; as root, run:" >&2
        echo "apt-get install -y$missing" >&2
        exit 1
    fi
}

# Configures and builds everything (library, program, tests, benchmarks) in $1.
build() {
    dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs"
}

run_tests() {
    ctest --test-dir "$1" -j "$jobs" --output-on-failure
}

mode=${1:-}
[ $# -gt 0 ] && shift
case "$mode" in
    demo)
        need_packages $base_packages
        build build
        exec build/twldemo2 "$@"
        ;;
    test)
        need_packages $base_packages $test_packages
        build build
        run_tests build
        build build-asan -DTWL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
        run_tests build-asan
        need_packages $web_packages $browser_packages
        JOBS=$jobs scripts/web_test.sh build
        ;;
    web)
        need_packages $base_packages $web_packages
        build build
        export NODE_PATH=/usr/share/nodejs
        emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DTWL_WEB_DATA_DIR="$PWD/build/data"
        cmake --build build-web -j "$jobs"
        echo "build.sh: serve it with: python3 -m http.server -d build-web/web 8000  (then open http://localhost:8000/)"
        ;;
    deps)
        if [ "${1:-}" = test ]; then
            need_packages $base_packages $test_packages $web_packages $browser_packages
        else
            need_packages $base_packages
        fi
        ;;
    *)
        echo "usage: scripts/build.sh demo [twldemo2 options] | test | web | deps [test]" >&2
        exit 2
        ;;
esac
