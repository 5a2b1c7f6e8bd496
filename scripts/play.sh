#!/bin/sh
# Installs what is missing, builds, and plays the sample demo.
#   scripts/play.sh [--editor]
# Without a display it runs a few seconds under a virtual X server.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh
# Only what playing needs: the host, its data and music (scripts/test.sh builds
# the rest into the same folder, with the same configuration).
scripts/build.sh build -- sample_host
cd build/sample
if [ -n "$DISPLAY" ]; then
    exec ./sample_host "$@"
fi
echo "No display: playing the sample for a few seconds under xvfb-run (nothing is shown)."
export ENGINE_NO_DIALOGS=1
exec xvfb-run -a -s "-screen 0 1920x1080x24" ./sample_host --frames 300 "$@"
