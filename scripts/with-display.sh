#!/bin/sh
# Runs a command with a display: the current one, or a virtual X server.
# When the command fails under the virtual server, the server's own messages
# are printed after it.
if [ -n "$DISPLAY" ]; then
    exec "$@"
fi
echo "(no display: running under xvfb-run)"
# A virtual X session has no session bus. Without an address, libraries that
# look for one (SDL's audio does) fork the process to auto-launch a bus from
# the display, in the middle of a test; point them at none instead.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/engine-no-session-bus}"
server_log=$(mktemp)
# -noreset: by default the server resets when its last client goes, and a test
# that closes its window and opens the next one at once can find no display
# while it does (seen under load as "Failed to open display").
xvfb-run -a -e "$server_log" -s "-screen 0 1920x1080x24 -noreset" "$@"
status=$?
if [ $status -ne 0 ] && [ -s "$server_log" ]; then
    echo "--- virtual X server messages:"
    cat "$server_log"
fi
rm -f "$server_log"
exit $status
