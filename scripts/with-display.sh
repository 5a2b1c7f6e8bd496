#!/bin/sh
# Runs a command with a display: the current one, or a virtual X server.
if [ -n "$DISPLAY" ]; then
    exec "$@"
fi
echo "(no display: running under xvfb-run)"
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
