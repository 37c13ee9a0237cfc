#!/usr/bin/env bash
# Installs the Debian packages a fresh machine lacks (when run as root), then
# configures and builds everything into build/ (or $VELK_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELK_BUILD_DIR:-$root/build}

packages=(clang-14 llvm-14-dev lld-14 cmake ninja-build libgtest-dev libbenchmark-dev
          nlohmann-json3-dev libcli11-dev zlib1g-dev liblzma-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
  else
    echo "setup: missing Debian packages: ${missing[*]}; install them (sudo apt-get install ${missing[*]}) or run as root" >&2
    exit 1
  fi
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
# The metering plugin is a tool of the build itself: build it before the
# objects that it instruments, whether or not they name it as a dependency.
cmake --build "$build" --target velk_metering_plugin
cmake --build "$build"
