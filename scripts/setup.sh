#!/bin/sh
# Installs the Debian packages the engine, its tests, benchmarks and checks need.
# Idempotent: does nothing when everything is there. Needs root (or sudo) to install.
set -e

PACKAGES="build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev \
libglfw3-dev libglew-dev libimgui-dev libstb-dev libsoil-dev libminizip-dev zlib1g-dev \
libglm-dev libglu1-mesa-dev libgl-dev libx11-dev libsndfile1-dev libsdl2-dev \
googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev rapidjson-dev \
xvfb xauth libgl1-mesa-dri mesa-utils valgrind"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
