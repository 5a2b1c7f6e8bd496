#!/bin/sh
# tests/install/run.sh <build dir> <source dir>
# Installs the engine into a temporary prefix, builds the sample host against
# it with pkg-config and with CMake's find_package, and runs each build for a
# few frames: a host needs nothing but what the install puts there.
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" > "$work/install.log"

library=$(find "$prefix" -name 'libengine.so.*.*' | head -n 1)
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\].*/\1/p')
[ "$soname" = "libengine.so.0" ] || { echo "soname is '$soname', not libengine.so.0"; exit 1; }
[ -f "$prefix/include/engine.h" ] || { echo "engine.h is not installed"; exit 1; }

# pkg-config: the compile line a Makefile would use.
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name engine.pc)")
export PKG_CONFIG_PATH
mkdir -p "$work/pkg-config"
# shellcheck disable=SC2046
c++ -std=c++17 -o "$work/pkg-config/sample_host" "$source/examples/sample/main.cpp" \
    $(pkg-config --cflags --libs engine) -lGL -Wl,-rpath,"$(pkg-config --variable=libdir engine)"

# CMake: find_package(engine) and engine::engine.
cmake -S "$source/tests/install" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DHOST_SOURCE="$source/examples/sample/main.cpp" > "$work/configure.log"
cmake --build "$work/cmake" > "$work/build.log"

for host in "$work/pkg-config/sample_host" "$work/cmake/sample_host"; do
    # Each runs from the installed library alone, not the build tree's.
    ldd "$host" | grep -q "$prefix" || { echo "$host does not use the installed library"; exit 1; }
    run=$(dirname "$host")
    cp -r "$build/sample/data" "$run/data"
    (cd "$run" && ENGINE_NO_DIALOGS=1 "$host" --frames 5) > "$run/output.log" 2>&1 || {
        cat "$run/output.log"; echo "$host failed"; exit 1; }
    if grep -q '^\*\*\* \|\*\*\* ' "$run/output.log"; then
        cat "$run/output.log"; echo "$host logged an error"; exit 1
    fi
    echo "$host: $(tail -n 1 "$run/output.log")"
done
