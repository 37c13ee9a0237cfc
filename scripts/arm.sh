#!/usr/bin/env bash
# The 64-bit Arm Linux (aarch64) build: the module, the host library, velk and
# the tests, cross-compiled into build-aarch64/ (or $VELK_ARM_BUILD_DIR) with
# clang-14 and the metering plugin of the native build in build/ (or
# $VELK_BUILD_DIR, set up first by setup.sh), then the tests run under
# qemu-aarch64, the conformance test with the native velk and module included.
#
#   scripts/arm.sh          build, then run the Arm tests
#   scripts/arm.sh build    build only
#
# $VELK_ARM_TESTS, a CTest regular expression, picks a subset of the tests.
# Installs the missing Debian packages when run as root (otherwise names them).
# On an Arm machine there is nothing to cross-compile: the native build is the
# Arm build, and this script does nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELK_BUILD_DIR:-$root/build}
arm_build=${VELK_ARM_BUILD_DIR:-$root/build-aarch64}
action=${1:-test}

case "$(uname -m)" in
  aarch64|arm64)
    echo "arm: this machine is an Arm machine; the native build ($build) is the Arm build"
    exit 0 ;;
esac

. "$root/scripts/packages.sh"
# The target's runtimes and libraries are Debian's arm64 packages, installed
# beside the build machine's (multiarch), which needs arm64 among dpkg's
# architectures.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "arm: the arm64 packages need arm64 among dpkg's architectures:" \
         "sudo dpkg --add-architecture arm64 && sudo apt-get update, or run as root" >&2
    exit 1
  fi
  dpkg --add-architecture arm64
fi
need_packages arm "${arm_packages[@]}" "${library_packages[@]/%/:arm64}"

# The native build provides the metering plugin (it runs inside clang, on this
# machine) and the reference velk and module of the conformance test.
VELK_BUILD_DIR=$build "$root/scripts/setup.sh"

cmake -S "$root" -B "$arm_build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
      -DVELK_METERING_PLUGIN="$build/bin/velk_metering.so" \
      -DVELK_NATIVE_REFERENCE_DIR="$build/bin"
cmake --build "$arm_build"

if [ "$action" = build ]; then
  exit 0
fi

selection=()
if [ -n "${VELK_ARM_TESTS:-}" ]; then
  selection=(-R "$VELK_ARM_TESTS")
fi
figures="$arm_build/tests/arm/conformance/figures.txt"
rm -f "$figures"
ctest --test-dir "$arm_build" --output-on-failure -j "$(nproc)" "${selection[@]}"

if [ -f "$figures" ]; then
  echo "arm: conformance figures (native / arm):"
  cat "$figures"
fi
