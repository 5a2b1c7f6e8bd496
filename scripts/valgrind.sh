#!/bin/sh
# scripts/valgrind.sh [frames]
# Installs what is missing, builds, and plays the sample host for 300 frames
# (or the number given) under valgrind memcheck, under a virtual X server when
# there is no display. Fails on any memory error and unless "definitely lost"
# is 0 bytes; what the GL driver and the system's libraries do is suppressed by
# scripts/valgrind.supp, which names libraries only. Takes several minutes: the
# software GL driver draws every pixel under the instrumentation too.
# The whole report is kept in build/valgrind.log, the host's output in
# build/valgrind-host.log.
set -e
cd "$(dirname "$0")/.."
FRAMES=${1:-300}
scripts/setup.sh
scripts/build.sh build
export ENGINE_NO_DIALOGS=1
log="$PWD/build/valgrind.log"
host_log="$PWD/build/valgrind-host.log"
supp="$PWD/scripts/valgrind.supp"

echo "--- the sample host for $FRAMES frames under valgrind memcheck"
start=$(date +%s)
status=0
# --keep-debuginfo: the GL driver is unloaded before the leak search at exit;
# without it, its frames would name no object for the suppressions to match.
# --errors-for-leak-kinds=definite: a block definitely lost is an error, so the
# exit code tells; blocks possibly lost (a pointer into their middle, as the
# sound libraries keep) are only counted in the summary.
(cd build/sample && ../../scripts/with-display.sh valgrind --tool=memcheck --leak-check=full \
    --show-leak-kinds=definite --errors-for-leak-kinds=definite --error-exitcode=99 \
    --keep-debuginfo=yes --num-callers=40 --suppressions="$supp" --log-file="$log" \
    ./sample_host --frames "$FRAMES") > "$host_log" 2>&1 || status=$?
echo "($(( $(date +%s) - start )) s)"

sed -n -e 's/^==[0-9]*== //' -e '/HEAP SUMMARY/,/ERROR SUMMARY/p' "$log" | grep -v '^$' || true
lost=$(sed -n 's/.*definitely lost: \([0-9,]*\) bytes.*/\1/p' "$log" | tr -d ,)
if ! grep -q "HEAP SUMMARY" "$log"; then
    echo "*** valgrind did not finish its run (status $status); the host's last lines:"
    tail -20 "$host_log"
    exit 1
fi
if [ "$status" -eq 99 ] || [ "${lost:-0}" -ne 0 ]; then
    echo "*** memory errors (above the heap summary) or blocks definitely lost (in it):"
    sed -n -e 's/^==[0-9]*== //' -e '/^Parent PID/,/^HEAP SUMMARY/p' "$log"
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "*** the sample host failed (status $status); its last lines:"
    tail -20 "$host_log"
    exit 1
fi
echo "no memory error, 0 bytes definitely lost"
