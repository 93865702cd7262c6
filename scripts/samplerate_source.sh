#!/bin/sh
# Prints the folder of libsamplerate's source for the browser build (the
# toolkit's resampler), fetching Debian's source package into DIR the first
# time: apt-get, with lists of its own in DIR made from the system's package
# sources as source lines, so the system's own apt settings stay untouched.
# Prints nothing when the source cannot be had; the browser build then goes
# without the resampler.
#
#   scripts/samplerate_source.sh DIR
set -u
mkdir -p "$1"
dir=$(cd "$1" && pwd)
found() { for d in "$dir"/libsamplerate-*/; do [ -f "$d/src/samplerate.c" ] && echo "${d%/}" && return 0; done; return 1; }
found && exit 0
command -v apt-get >/dev/null 2>&1 || exit 0
apt=$dir/apt
mkdir -p "$apt/lists/partial" "$apt/parts"
: >"$apt/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/parts/${f##*/}"
done
[ -f /etc/apt/sources.list ] && sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt/parts/system.list"
set -- -o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/parts" -o Dir::State::Lists="$apt/lists" \
    -o Debug::NoLocking=1
if apt-get "$@" update >"$apt/log" 2>&1 && (cd "$dir" && apt-get "$@" source --download-only libsamplerate) >>"$apt/log" 2>&1; then
    for t in "$dir"/libsamplerate_*.orig.tar.*; do [ -f "$t" ] && tar -xf "$t" -C "$dir"; done
fi
found
exit 0
