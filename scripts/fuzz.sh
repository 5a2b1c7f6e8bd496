#!/bin/sh
# scripts/fuzz.sh [seconds]
# Builds the fuzz targets with clang and runs each for the given time (default
# 60 s) from its seed corpus in fuzz/corpus/<name>/. Any crash, sanitizer
# report or mismatch fails.
set -e
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
scripts/setup.sh
if [ ! -f build-fuzz/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DENGINE_BUILD_FUZZERS=ON
fi
cmake --build build-fuzz --parallel "$(nproc)"

status=0
artifacts="$PWD/build-fuzz/artifacts"
mkdir -p "$artifacts"
for target in build-fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    seeds="fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    echo "--- $name for ${SECONDS_EACH}s (seeds: $seeds)"
    if ! "$target" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
            -artifact_prefix="$artifacts/$name-" "$work" "$seeds"; then
        echo "*** $name failed; the input that failed (base64) is kept in $artifacts:"
        for crash in "$artifacts/$name-"*; do
            [ -f "$crash" ] && { echo "$crash"; base64 "$crash" | head -c 20000; echo; }
        done
        status=1
    fi
    rm -rf "$work"
done
exit $status
