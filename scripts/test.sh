#!/bin/sh
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh                 normal build in build/
#   SANITIZE=1 scripts/test.sh      AddressSanitizer + UBSan build in build-asan/
# JOBS sets the number of build jobs and of tests run at once (default: the cores).
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh
export ENGINE_NO_DIALOGS=1
if [ -n "$SANITIZE" ]; then
    BUILD_DIR=${BUILD_DIR:-build-asan}
    scripts/build.sh "$BUILD_DIR" -DENGINE_SANITIZE=ON -DENGINE_BUILD_BENCH=OFF -DENGINE_WERROR=ON
    # Every test program checks for leaks at exit, with the suppressions of
    # tests/lsan.supp (tests/CMakeLists.txt).
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
    BUILD_DIR=${BUILD_DIR:-build}
    # The configuration scripts/play.sh makes too (scripts/build.sh): what it
    # built is reused; said again for a folder configured otherwise before.
    scripts/build.sh "$BUILD_DIR" -DENGINE_WERROR=ON
fi
if scripts/with-display.sh ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${JOBS:-$(nproc)}"; then
    exit 0
fi
# LeakSanitizer's own thread can crash while it stops the others at exit
# ("LeakSanitizer has encountered a fatal error"): no leak was found and no
# check failed, the check just did not run. Only when that is the sole cause
# are the failed tests run again; any other failure stands.
log="$BUILD_DIR/Testing/Temporary/LastTest.log"
if [ -n "$SANITIZE" ] && grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
        ! grep -q -E '\[  FAILED  \]|detected memory leaks|ERROR: AddressSanitizer|runtime error:|Timeout' "$log"; then
    echo "--- the leak checker crashed at exit (no leak, no failed check); the failed tests again (up to three times):"
    scripts/with-display.sh ctest --test-dir "$BUILD_DIR" --output-on-failure --rerun-failed --repeat until-pass:3
else
    exit 1
fi
