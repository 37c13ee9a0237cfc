#!/bin/sh
# Checks the aarch64 machine code of a metered module (the solver module): the
# shared rules of tests/harness/machine_code.awk (commit before every way out,
# counter updates before every allocation call), TLS descriptors for the
# per-thread counters, and no instrumentation in the atomic helpers and the
# metering runtime. Prints what it found: how many returns, allocation calls
# and descriptor calls, and which atomic helpers are called.
# Usage: check_machine_code.sh <llvm-objdump> <llvm-readelf> <module.so>
set -eu
. "$(dirname "$0")/../harness/machine_code.sh"
# --mattr=+lse decodes the LSE atomics of a build for Armv8.1-A or later.
check_listing "$1" "$3" "$(dirname "$0")/check_machine_code.awk" --mattr=+lse
check_dynamic_tls "$2" "$3" R_AARCH64_TLS_TPREL R_AARCH64_TLSDESC
echo "TLS descriptor relocations: $("$2" -r "$3" | grep -c 'R_AARCH64_TLSDESC')"
