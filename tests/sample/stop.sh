#!/bin/sh
# tests/sample/stop.sh <sample_host> <data folder>
# The sample host, started from a folder that is not its own with a copy of
# its data there, ends the way a user ends it: the editor's File > Exit (as
# --frames does, through enWindowClose), Ctrl+C's SIGINT, SIGTERM and the
# SIGHUP of a closed terminal while the music plays. Each run ends as if its
# window were closed (exit status 0), and the editor's autosave lands in the
# data folder the next start reads.
set -u
host=$1
data=$2
work=$(mktemp -d)
pid=""
watchdog=""
cleanup() {
    [ -n "$watchdog" ] && kill "$watchdog" 2>/dev/null
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "$case: $1"
    [ -f "$run/output.log" ] && tail -n 20 "$run/output.log"
    exit 1
}

# case: mode, then how the run is ended (frames, INT, TERM or HUP)
for case in "editor frames" "player TERM" "editor TERM" "editor INT" "player HUP" "editor HUP"; do
    set -- $case
    mode=$1
    end=$2
    run=$work/$mode-$end
    mkdir -p "$run"
    cp -r "$data" "$run/data"
    # What earlier editor runs saved beside the host is no proof of this one.
    rm -rf "$run/data/demo-autosave.json" "$run/data/history"
    flags=""
    [ "$mode" = editor ] && flags="--editor"
    [ "$end" = frames ] && flags="$flags --frames 3"
    cd "$run"
    # A shell starts a background job with SIGINT ignored (and nohup SIGHUP);
    # a terminal's foreground program has them as the default.
    # shellcheck disable=SC2086
    ENGINE_NO_DIALOGS=1 env --default-signal=INT,HUP "$host" $flags > output.log 2>&1 &
    pid=$!

    if [ "$end" != frames ]; then
        # The music loads in the host's load step, once the window is up.
        tries=0
        until grep -q "music.ogg" output.log; do
            tries=$((tries + 1))
            [ $tries -gt 600 ] && fail "the host did not start"
            sleep 0.1
        done
        kill "-$end" "$pid"
        # Gone in a minute, or stopped the hard way and failed.
        # (Its sleep goes with it, and holds no output open meanwhile.)
        (
            trap 'kill "$nap" 2>/dev/null; exit 0' TERM
            sleep 60 &
            nap=$!
            wait "$nap" && kill -KILL "$pid" 2>/dev/null
        ) > /dev/null 2>&1 &
        watchdog=$!
    fi
    wait "$pid"
    status=$?
    pid=""
    if [ -n "$watchdog" ]; then
        kill "$watchdog" 2>/dev/null
        watchdog=""
    fi
    [ $status -eq 0 ] || fail "ended with status $status"
    if [ "$end" != frames ]; then
        grep -q "the window closes" output.log || fail "the signal did not close the window"
    fi
    if [ "$mode" = editor ]; then
        [ -f data/demo-autosave.json ] || fail "no data/demo-autosave.json"
        ls data/history/demo_*.json > /dev/null 2>&1 || fail "no history copy in data/history"
    fi
    if grep -q '\*\*\* ' output.log; then fail "an error line"; fi
    echo "$case: $(grep 'enApplicationRun returned' output.log)"
done
