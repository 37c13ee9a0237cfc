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

packages=(libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross libgcc-12-dev-arm64-cross
          qemu-user googletest llvm-14 lld-14)
# The host library's compression libraries (zlib, xz) have no cross packages:
# their arm64 Debian development packages are fetched (apt-get download, which
# needs arm64 among dpkg's architectures) and unpacked into the build tree,
# not installed; the Arm host tools link their static libraries.
target_packages=(zlib1g-dev:arm64 liblzma-dev:arm64)
target_root="$arm_build/target-packages"

root_user=0
[ "$(id -u)" -eq 0 ] && root_user=1
updated=0
update_package_lists() {
  if ((!updated)); then
    apt-get update -q
    updated=1
  fi
}

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
need_target_packages=0
if [ ! -f "$target_root/unpacked" ] ||
   [ "$(cat "$target_root/unpacked")" != "${target_packages[*]}" ]; then
  need_target_packages=1
fi
no_arm64=0
if ((need_target_packages)) && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  no_arm64=1
fi
if ((!root_user)) && { ((${#missing[@]})) || ((no_arm64)); }; then
  ((${#missing[@]})) &&
    echo "arm: missing Debian packages: ${missing[*]}; install them (sudo apt-get install ${missing[*]}) or run as root" >&2
  ((no_arm64)) &&
    echo "arm: ${target_packages[*]} need arm64 among dpkg's architectures:" \
         "sudo dpkg --add-architecture arm64 && sudo apt-get update, or run as root" >&2
  exit 1
fi
if ((no_arm64)); then
  dpkg --add-architecture arm64
  update_package_lists
fi
if ((${#missing[@]})); then
  update_package_lists
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if ((need_target_packages)); then
  downloads=$(mktemp -d)
  chmod a+rwx "$downloads"  # apt's download user writes there
  if ! (cd "$downloads" && apt-get download -q "${target_packages[@]}"); then
    ((root_user)) || { echo "arm: apt-get download failed; run apt-get update" >&2; exit 1; }
    ((!updated)) || exit 1
    update_package_lists
    (cd "$downloads" && apt-get download -q "${target_packages[@]}")
  fi
  rm -rf "$target_root"
  mkdir -p "$target_root"
  for deb in "$downloads"/*.deb; do
    dpkg-deb -x "$deb" "$target_root"
  done
  rm -rf "$downloads"
  # The shared-library links point at runtime packages not unpacked here.
  find "$target_root" -name 'lib*.so' -type l -delete
  echo "${target_packages[*]}" > "$target_root/unpacked"
fi

# The native build provides the metering plugin (it runs inside clang, on this
# machine) and the reference velk and module of the conformance test.
VELK_BUILD_DIR=$build "$root/scripts/setup.sh"

cmake -S "$root" -B "$arm_build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
      -DVELK_METERING_PLUGIN="$build/bin/velk_metering.so" \
      -DVELK_NATIVE_REFERENCE_DIR="$build/bin" \
      -DVELK_CROSS_PACKAGE_ROOT="$target_root"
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
