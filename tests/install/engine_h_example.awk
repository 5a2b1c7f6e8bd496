# awk -f engine_h_example.awk include/engine.h
# Prints the smallest host of engine.h's opening comment as a source file: the
# lines indented under " *   " that follow "The smallest correct host", up to
# the first line that is not. Fails when there are none.
/The smallest correct host/ { found = 1; next }
found && /^ \*   / { inside = 1; print substr($0, 6); next }
inside { exit }
END { if (!inside) exit 1 }
