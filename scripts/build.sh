#!/bin/sh
# Builds Tarnwell on a Debian machine and runs the demonstration program or
# every test.
#
#   scripts/build.sh demo [twldemo2 options]   build in build/, run the program
#   scripts/build.sh test                      build/ + ctest, then build-asan/
#                                              (ASan + UBSan) + ctest, then the
#                                              browser build against the native;
#                                              every stage runs, and all that
#                                              failed are listed at the end
#   scripts/build.sh web                       the browser version in build-web/web/
#   scripts/build.sh fuzz [SECONDS]            build-fuzz/ (clang, libFuzzer,
#                                              ASan + UBSan), then every fuzz
#                                              target for SECONDS each (60)
#   scripts/build.sh deps [test|fuzz]          only check the Debian packages
#
# Missing Debian packages are installed with apt-get when run as root;
# otherwise the exact apt-get line is printed and the script stops.
set -eu

cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
base_packages="cmake ninja-build g++ libsdl2-dev libgtest-dev libbenchmark-dev libpng-dev libgif-dev libstb-dev libsamplerate0-dev pkgconf"
test_packages="xvfb xdotool imagemagick sox liballegro4-dev"
web_packages="emscripten nodejs"
browser_packages="chromium"
fuzz_packages="cmake ninja-build clang libclang-rt-14-dev libpng-dev libgif-dev libstb-dev libsamplerate0-dev pkgconf"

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

# Configures build folder $1 with the options that follow and builds
# everything there (library, programs, tests, benchmarks), or with
# targets="..." set only those targets.
build() {
    dir=$1
    shift
    # shellcheck disable=SC2086
    cmake -S . -B "$dir" -G Ninja "$@" && cmake --build "$dir" -j "$jobs" ${targets:+--target $targets}
}

run_tests() {
    ctest --test-dir "$1" -j "$jobs" --output-on-failure
}

# Runs stage $1 (the command that follows, building in folder $2) and keeps
# going when it fails: the stage's name, and the tests that failed in it, are
# added to $failed.
failed=
stage() {
    name=$1
    stage_dir=$2
    shift 2
    echo "build.sh: stage $name"
    if "$@"; then
        echo "build.sh: stage $name passed"
        return 0
    fi
    echo "build.sh: stage $name FAILED" >&2
    failed="$failed
  $name"
    log=$(ls "$stage_dir"/Testing/Temporary/LastTestsFailed*.log 2>/dev/null | tail -n 1)
    if [ -n "$log" ] && [ "$log" -nt "$stage_start" ]; then
        failed="$failed: $(cut -d: -f2- "$log" | tr '\n' ' ')"
    fi
}

native_stage() { build build && run_tests build; }
sanitizer_stage() { build build-asan -DTWL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug && run_tests build-asan; }
browser_stage() { need_packages $web_packages $browser_packages && JOBS=$jobs scripts/web_test.sh build; }

# Runs every fuzz target of build folder $1 for $2 seconds each, on its seeds
# (made at build time, and those kept in fuzz/corpus/) and the corpus it grew
# before; a target that fails leaves its input in $1/fuzz/crashes/. Reports
# each target's executions and coverage; fails if any target did.
run_fuzzers() {
    dir=$1/fuzz
    seconds=$2
    failed=
    mkdir -p "$dir/corpus" "$dir/crashes"
    for exe in "$dir"/fuzz_*; do
        [ -x "$exe" ] || continue
        name=${exe##*/fuzz_}
        mkdir -p "$dir/corpus/$name"
        set -- "$dir/corpus/$name" "$dir/seeds/$name"
        [ -d "fuzz/corpus/$name" ] && set -- "$@" "fuzz/corpus/$name"
        echo "fuzz: $name for ${seconds}s"
        if "$exe" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -len_control=0 -print_final_stats=1 \
            -artifact_prefix="$dir/crashes/$name-" "$@" >"$dir/$name.log" 2>&1; then
            status=ok
        else
            status=FAILED
            failed="$failed $name"
            grep -m1 -A4 -E "^==[0-9]+==ERROR|fuzz check failed|runtime error|ALARM|out-of-memory" "$dir/$name.log" || tail -20 "$dir/$name.log"
        fi
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/$name.log")
        cov=$(grep -o "cov: [0-9]*" "$dir/$name.log" | tail -1)
        echo "fuzz: $name $status: ${runs:-?} runs, ${cov:-cov: ?} (log $dir/$name.log)"
    done
    if [ -n "$failed" ]; then
        echo "fuzz: failed:$failed (inputs in $dir/crashes/)" >&2
        return 1
    fi
}

mode=${1:-}
[ $# -gt 0 ] && shift
case "$mode" in
    demo)
        need_packages $base_packages
        targets=twldemo2 build build
        exec build/twldemo2 "$@"
        ;;
    test)
        need_packages $base_packages $test_packages
        stage_start=$(mktemp)
        trap 'rm -f "$stage_start"' EXIT
        stage native build native_stage
        stage sanitizer build-asan sanitizer_stage
        stage browser build-web browser_stage
        if [ -n "$failed" ]; then
            echo "build.sh: these stages failed:$failed" >&2
            exit 1
        fi
        echo "build.sh: every stage passed (native, sanitizer, browser)"
        ;;
    web)
        need_packages $base_packages $web_packages
        scripts/samplerate_source.sh build-web/_deps >/dev/null
        emcmake cmake -S . -B build-web -G Ninja
        cmake --build build-web -j "$jobs"
        echo "build.sh: serve it with: python3 -m http.server -d build-web/web 8000  (then open http://localhost:8000/)"
        ;;
    fuzz)
        need_packages $fuzz_packages
        build build-fuzz -DTWL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DTWL_TESTS=OFF -DTWL_BENCH=OFF -DTWL_WITH_SDL=OFF -DTWL_EXAMPLES=OFF
        run_fuzzers build-fuzz "${1:-60}"
        ;;
    deps)
        case "${1:-}" in
            test) need_packages $base_packages $test_packages $web_packages $browser_packages ;;
            fuzz) need_packages $fuzz_packages ;;
            *) need_packages $base_packages ;;
        esac
        ;;
    *)
        echo "usage: scripts/build.sh demo [twldemo2 options] | test | web | fuzz [SECONDS] | deps [test|fuzz]" >&2
        exit 2
        ;;
esac
