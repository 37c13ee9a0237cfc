#!/bin/sh
# Checks the x86-64 machine code of the metered test module:
#  - in every metered function, the last call before each return (or tail
#    jump out of the function) is the call of __commit_tls;
#  - every call of an allocation entry point follows the locked counter
#    updates since the previous call: add to current (keeping the old value),
#    add to total, compare-and-swap on the peak; a release: one locked add;
#  - no thread-local access uses a static model, which would not survive
#    loading the module at run time.
# Usage: check_disassembly.sh <llvm-objdump> <llvm-readelf> <module.so>
set -eu
objdump=$1
readelf=$2
module=$3

"$objdump" -d --no-show-raw-insn -j .text "$module" | awk '
function unmetered(name) {
    # The runtime, names left unmetered on purpose, and the C runtime start-up
    # and tear-down code linked into every shared object.
    return name ~ /^(__check_fuel|__commit_tls|__velk_unmetered|_init$|_fini$|deregister_tm_clones|register_tm_clones|__do_global_dtors_aux|frame_dummy|_GLOBAL__sub_I_|__cxx_global_var_init)/
}
function fail(message) {
    print "FAIL in " fn ": " message
    failures++
}
/^[0-9a-f]+ <.*>:$/ {
    fn = substr($2, 2, length($2) - 3)
    last_call = "(none)"
    locked = ""
    next
}
/^ *[0-9a-f]+:/ {
    mnemonic = $2
    operand_start = 3
    if (mnemonic == "lock") {
        if (NF >= 3) { mnemonic = $3; operand_start = 4 } else { lock_pending = 1; next }
        locked = locked " " mnemonic
    } else if (lock_pending) {
        locked = locked " " mnemonic
    }
    lock_pending = 0
    target = $NF

    if (mnemonic ~ /^(call|jmp)/) {
        if (target ~ /^<velk_(alloc|alloc_zeroed|realloc)@plt>$/) {
            allocation_sites++
            if (locked !~ /^ xadd[a-z]* (add|xadd|sub)[a-z]* cmpxchg[a-z]*$/)
                fail(mnemonic " of " target " preceded by locked [" locked " ]")
        } else if (target ~ /^<velk_dealloc@plt>$/) {
            allocation_sites++
            if (locked !~ /^ (add|xadd|sub)[a-z]*$/)
                fail(mnemonic " of " target " preceded by locked [" locked " ]")
        }
    }
    if (mnemonic ~ /^call/) {
        last_call = target
        locked = ""
        next
    }
    leaves = mnemonic ~ /^ret/ || (mnemonic ~ /^jmp/ && target ~ /^<[^+]*>$/ && target != "<" fn ">")
    if (leaves && !unmetered(fn)) {
        returning++
        if (last_call != "<__commit_tls>")
            fail(mnemonic " at " $1 " after last call " last_call)
    }
}
END {
    if (allocation_sites == 0 || returning == 0) {
        print "FAIL: found no allocation call or no return to check"
        exit 1
    }
    print "checked " returning " returns and " allocation_sites " allocation calls"
    exit failures > 0
}'

if "$readelf" -d "$module" | grep -q STATIC_TLS; then
    echo "FAIL: the module is marked STATIC_TLS"
    exit 1
fi
if "$readelf" -r "$module" | grep -q 'R_X86_64_TPOFF'; then
    echo "FAIL: the module has initial-exec TLS relocations"
    exit 1
fi
if ! "$readelf" -r "$module" | grep -q 'R_X86_64_DTPMOD64'; then
    echo "FAIL: no dynamic TLS relocation: the per-thread counters are not reached dynamically"
    exit 1
fi
