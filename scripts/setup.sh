#!/usr/bin/env bash
# Installs the Debian packages a fresh machine lacks (when run as root), then
# configures and builds everything into build/ (or $VELK_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELK_BUILD_DIR:-$root/build}

. "$root/scripts/packages.sh"
need_packages setup "${build_packages[@]}" "${library_packages[@]}"

# The default preset (CMakePresets.json), in $build.
cd "$root"
cmake --preset default -B "$build"
cmake --build "$build"
