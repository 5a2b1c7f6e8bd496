#!/bin/sh
# tests/install/run.sh <build dir> <source dir>
# Runs the README's install lines as they stand: the blocks between its
# "install_host:" marks are, in order, the install (run where the build folder
# is "build"), a host's CMakeLists.txt, its CMake build and its pkg-config
# build (each run in a host folder holding the sample's main.cpp). HOME is a
# temporary folder, so "$HOME/engine" is the prefix. Then each program runs
# for a few frames from the installed library alone. The CMake lines also
# build a C host, engine.h's smallest host as main.c in place of main.cpp
# (it runs until its window is closed, so it is built, not run).
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fenced blocks of the marked part, one file each: block1.sh, block2.cmake, ...
awk -v out="$work/block" '
    /<!-- install_host:/ && !inside { inside = 1; next }
    /<!-- install_host: end -->/ { inside = 0; exit }
    inside && /^```[a-z]+$/ { n++; file = out n "." substr($0, 4); next }
    inside && /^```$/ { file = ""; next }
    inside && file != "" { print > file }
' "$source/README.md"
kinds=$(cd "$work" && ls block* 2>/dev/null | sort -t k -k 2n | sed 's/^block[0-9]*\.//' | tr '\n' ' ')
if [ "$kinds" != "sh cmake sh sh " ]; then
    echo "README.md: the install_host part holds the blocks '$kinds', not 'sh cmake sh sh'"
    exit 1
fi

export HOME="$work/home"
mkdir -p "$HOME" "$work/engine" "$work/cmake-host" "$work/pkg-config-host" "$work/c-host"
ln -s "$build" "$work/engine/build"
cp "$work/block2.cmake" "$work/cmake-host/CMakeLists.txt"
sed 's/main\.cpp/main.c/' "$work/block2.cmake" > "$work/c-host/CMakeLists.txt"
awk -f "$source/tests/install/engine_h_example.awk" "$source/include/engine.h" > "$work/c-host/main.c"
cp "$source/examples/sample/main.cpp" "$work/cmake-host/main.cpp"
cp "$source/examples/sample/main.cpp" "$work/pkg-config-host/main.cpp"

# run <folder> <block>: one block of the README in that folder.
run() {
    if ! (cd "$1" && sh -e "$2") > "$work/run.log" 2>&1; then
        cat "$work/run.log"
        echo "--- this README block failed in $1:"
        cat "$2"
        exit 1
    fi
}
run "$work/engine" "$work/block1.sh"
run "$work/cmake-host" "$work/block3.sh"
run "$work/pkg-config-host" "$work/block4.sh"
run "$work/c-host" "$work/block3.sh"

prefix="$HOME/engine"
library=$(find "$prefix" -name 'libengine.so.*.*' | head -n 1)
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\].*/\1/p')
[ "$soname" = "libengine.so.0" ] || { echo "soname is '$soname', not libengine.so.0"; exit 1; }
[ -f "$prefix/include/engine.h" ] || { echo "engine.h is not installed"; exit 1; }
ldd "$work/c-host/build/host" | grep -q "$prefix" || { echo "the C host does not use the installed library"; exit 1; }

for host in "$work/cmake-host/build/host" "$work/pkg-config-host/host"; do
    [ -x "$host" ] || { echo "$host was not built"; exit 1; }
    # Each runs from the installed library alone, not the build tree's, and
    # without LD_LIBRARY_PATH.
    ldd "$host" | grep -q "$prefix" || { ldd "$host"; echo "$host does not use the installed library"; exit 1; }
    folder=$(dirname "$host")
    cp -r "$build/sample/data" "$folder/data"
    (cd "$folder" && env -u LD_LIBRARY_PATH ENGINE_NO_DIALOGS=1 "$host" --frames 5) > "$folder/output.log" 2>&1 || {
        cat "$folder/output.log"; echo "$host failed"; exit 1; }
    if grep -q '\*\*\* ' "$folder/output.log"; then
        cat "$folder/output.log"; echo "$host logged an error"; exit 1
    fi
    echo "$host: $(tail -n 1 "$folder/output.log")"
done
