#!/usr/bin/env bash
# Checks the tree's conventions (scripts/conventions.sh: formatting, commit
# subjects, one CMake minimum; first, as they need no build), sets
# everything up, then runs the whole test suite, the cluster recipes on a
# one-node Slurm cluster (scripts/slurm.sh), the 64-bit Arm build's tests
# (scripts/arm.sh: cross-compiled, run under qemu-aarch64), and the
# sanitizer, fuzzing and valgrind stages (scripts/sanitizers.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELK_BUILD_DIR:-$root/build}
. "$root/scripts/packages.sh"
need_packages test "${test_packages[@]}"
"$root/scripts/conventions.sh"
"$root/scripts/setup.sh"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
"$root/scripts/slurm.sh"
"$root/scripts/arm.sh"
"$root/scripts/sanitizers.sh"
