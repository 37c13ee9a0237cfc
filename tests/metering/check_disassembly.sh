#!/bin/sh
# Checks the x86-64 machine code of a metered module: the shared rules of
# tests/harness/machine_code.awk (commit before every way out, counter updates
# before every allocation call) and dynamic TLS only.
# Usage: check_disassembly.sh <llvm-objdump> <llvm-readelf> <module.so>
set -eu
. "$(dirname "$0")/../harness/machine_code.sh"
check_listing "$1" "$3" "$(dirname "$0")/check_disassembly.awk"
check_dynamic_tls "$2" "$3" R_X86_64_TPOFF R_X86_64_DTPMOD64
