#!/bin/sh
# scripts/fuzz.sh [seconds] [workers]
# Builds the fuzz targets with clang and runs each one for the given time
# (default 60 s) with the given number of worker processes (default 1), from
# its seed corpus in fuzz/corpus/<name>/. Prints per target the inputs run,
# the coverage reached and the findings (crashes and sanitizer reports, leaks,
# inputs over the time or memory limit). Any finding fails; the inputs that
# failed are kept in build-fuzz/artifacts/ and printed in base64.
set -e
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
WORKERS=${2:-1}
scripts/setup.sh
if [ ! -f build-fuzz/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DENGINE_BUILD_FUZZERS=ON
fi
cmake --build build-fuzz --parallel "$(nproc)"

root="$PWD"
artifacts="$root/build-fuzz/artifacts"
mkdir -p "$artifacts"
# Leaks inside the system's codec libraries are theirs, not the engine's.
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
summary=""
for target in build-fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    seeds="$root/fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    log=$(mktemp)
    rm -f "$artifacts/$name-"*
    echo "--- $name for ${SECONDS_EACH}s with $WORKERS worker(s) (seeds: fuzz/corpus/${name#fuzz_})"
    # Paths are absolute: a target may change its working folder. The
    # targets' own lines (boxes on stderr) are dropped; the fuzzer's and the
    # sanitizers' reports are kept.
    if "$root/$target" -fork="$WORKERS" -max_total_time="$SECONDS_EACH" -timeout=30 -close_fd_mask=2 \
            -artifact_prefix="$artifacts/$name-" "$work" "$seeds" > "$log" 2>&1; then
        result=0
    else
        result=$?
    fi
    # "#<inputs>: cov: <edges> ft: <features> corp: <units> exec/s <rate> oom/timeout/crash: <a>/<b>/<c> ..."
    last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1)
    inputs=$(echo "$last" | sed -n 's/^#\([0-9]*\):.*/\1/p')
    coverage=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\) .*/\1/p')
    rate=$(echo "$last" | sed -n 's/.* exec\/s \([0-9]*\) .*/\1/p')
    counts=$(echo "$last" | sed -n 's/.* oom\/timeout\/crash: \([0-9]*\/[0-9]*\/[0-9]*\).*/\1/p')
    kept=$(find "$artifacts" -maxdepth 1 -name "$name-*" -type f | wc -l)
    findings=$kept
    if [ -n "$counts" ]; then
        total=$(($(echo "$counts" | tr '/' '+')))
        [ "$total" -gt "$findings" ] && findings=$total
    fi
    [ "$result" -ne 0 ] && [ "$findings" -eq 0 ] && findings=1
    line=$(printf '%-14s inputs %10s   coverage %6s   exec/s %7s   findings %s (oom/timeout/crash %s)' \
        "$name" "${inputs:-?}" "${coverage:-?}" "${rate:-?}" "$findings" "${counts:-?}")
    echo "$line"
    summary="$summary$line
"
    if [ "$findings" -ne 0 ]; then
        status=1
        echo "*** $name: findings; the fuzzer's last lines:"
        tail -n 60 "$log"
        for finding in "$artifacts/$name-"*; do
            [ -f "$finding" ] && { echo "$finding (base64):"; base64 "$finding" | head -c 20000; echo; }
        done
    fi
    rm -rf "$work" "$log"
done
echo "=== fuzzing summary (${SECONDS_EACH}s each, $WORKERS worker(s))"
printf '%s' "$summary"
exit $status
