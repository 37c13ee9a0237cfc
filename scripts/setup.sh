#!/usr/bin/env bash
# Installs the Debian packages a fresh machine lacks (when run as root), then
# configures and builds everything into build/ (or $VELK_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELK_BUILD_DIR:-$root/build}

. "$root/scripts/packages.sh"
need_packages setup "${build_packages[@]}" "${library_packages[@]}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
# The metering plugin is a tool of the build itself: build it before the
# objects that it instruments, whether or not they name it as a dependency.
cmake --build "$build" --target velk_metering_plugin
cmake --build "$build"
