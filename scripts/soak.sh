#!/bin/sh
# The editor under random input for a long run in the sanitizer build.
#   scripts/soak.sh [frames]        default 50000 frames
# The same test runs in CI with 10000 frames (test_soak in the test suite).
set -e
cd "$(dirname "$0")/.."
FRAMES=${1:-50000}
BUILD_DIR=${BUILD_DIR:-build-asan}
scripts/build.sh "$BUILD_DIR" -DENGINE_SANITIZE=ON -DENGINE_BUILD_BENCH=OFF -DENGINE_WERROR=ON
export ENGINE_NO_DIALOGS=1 ENGINE_SOAK_FRAMES="$FRAMES"
# The leak check at exit uses the suppressions the test programs carry.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec scripts/with-display.sh "$BUILD_DIR/tests/test_soak"
