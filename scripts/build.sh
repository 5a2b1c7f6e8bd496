#!/bin/sh
# scripts/build.sh [build-dir] [extra cmake arguments...]
# Configures (once; again when options are given) and builds the engine, its tests, sample and benchmarks.
set -e
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
[ $# -gt 0 ] && shift
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif [ $# -gt 0 ]; then
    # Options given again take effect on an existing build folder too.
    cmake -S . -B "$BUILD_DIR" "$@" > /dev/null
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
