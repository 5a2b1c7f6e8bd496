#!/bin/sh
# scripts/build.sh [build-dir] [extra cmake arguments...] [-- targets...]
# Configures (once; again when options are given) and builds the engine, its
# tests, sample and benchmarks, or only the targets named after "--".
# Every folder is configured with -DENGINE_WERROR=ON first, so the README's two
# commands (play.sh builds the sample, test.sh everything) share one build.
# JOBS sets the number of build jobs (default: the number of cores).
set -e
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
[ $# -gt 0 ] && shift
options=""
targets=""
while [ $# -gt 0 ]; do
    if [ "$1" = "--" ]; then
        shift
        targets="$*"
        break
    fi
    options="$options $1"
    shift
done
# shellcheck disable=SC2086
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_WERROR=ON $options
elif [ -n "$options" ]; then
    # Options given again take effect on an existing build folder too.
    cmake -S . -B "$BUILD_DIR" $options > /dev/null
fi
JOBS=${JOBS:-$(nproc)}
if [ -z "$targets" ]; then
    cmake --build "$BUILD_DIR" --parallel "$JOBS"
else
    # shellcheck disable=SC2086
    cmake --build "$BUILD_DIR" --parallel "$JOBS" --target $targets
fi
