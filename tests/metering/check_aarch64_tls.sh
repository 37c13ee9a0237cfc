#!/bin/sh
# Cross-compiles the test module source for aarch64 with the metering plugin
# and checks that the per-thread counters are reached through TLS descriptors
# (general dynamic), never through a static TLS model, at -O2 and at -O0.
# The source is compiled asking for initial-exec TLS: the plugin must impose
# the model on the counters itself, whatever the translation unit declared.
# Exits 77 (skipped) when the arm64 headers are not installed.
# Usage: check_aarch64_tls.sh <clang++> <plugin> <llvm-readelf> <source> <work dir> <include dir>...
set -eu
compiler=$1
plugin=$2
readelf=$3
source=$4
work=$5
shift 5

if ! ls -d /usr/include/aarch64-linux-gnu/c++/* >/dev/null 2>&1; then
    echo "SKIPPED: no arm64 C++ headers under /usr/include/aarch64-linux-gnu (libstdc++-12-dev:arm64)"
    exit 77
fi

includes=""
for dir in "$@"; do includes="$includes -I$dir"; done
mkdir -p "$work"

for level in -O2 -O0; do
    object="$work/metered_functions$level.o"
    # shellcheck disable=SC2086
    "$compiler" --target=aarch64-linux-gnu -std=c++20 $level -fPIC -fvisibility=hidden \
        -ffp-contract=off -ftls-model=initial-exec -fpass-plugin="$plugin" $includes -c "$source" -o "$object"
    relocations=$("$readelf" -r "$object")
    for counter in __thread_local_fuel_used __thread_local_runtime_signature; do
        if ! echo "$relocations" | grep 'R_AARCH64_TLSDESC_CALL' | grep -q "$counter"; then
            echo "FAIL ($level): $counter is not reached through a TLS descriptor"
            exit 1
        fi
    done
    if echo "$relocations" | grep -q -E 'R_AARCH64_TLS(IE|LE)_'; then
        echo "FAIL ($level): static TLS model in use"
        exit 1
    fi
    if ! echo "$relocations" | grep -q '__commit_tls'; then
        echo "FAIL ($level): no call of __commit_tls"
        exit 1
    fi
done
echo "aarch64: TLS descriptors at -O2 and -O0"
