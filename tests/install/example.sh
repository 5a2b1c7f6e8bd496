#!/bin/sh
# tests/install/example.sh <include folder> <libengine.so> <C compiler> <C++ compiler>
# The smallest host of engine.h's opening comment, taken as it stands, builds
# as C and as C++ with engine.h as its only header: no other include folder,
# no definition, warnings as errors; and it links against the library.
set -eu
include=$1
library=$2
cc=$3
cxx=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! awk -f "$(dirname "$0")/engine_h_example.awk" "$include/engine.h" > "$work/main.c"; then
    echo "engine.h: no host indented under \"The smallest correct host\""
    exit 1
fi
cp "$work/main.c" "$work/main.cpp"

for build in "$cc -std=c99 main.c" "$cxx -std=c++11 main.cpp"; do
    # shellcheck disable=SC2086
    if ! (cd "$work" && $build -pedantic -Wall -Wextra -Werror -I"$include" "$library" -o host) > "$work/build.log" 2>&1
    then
        cat "$work/build.log"
        cat -n "$work/main.c"
        echo "--- engine.h's host does not build with: $build"
        exit 1
    fi
    echo "$build: built"
done
