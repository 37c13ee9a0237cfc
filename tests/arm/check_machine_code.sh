#!/bin/sh
# Checks the aarch64 machine code of a metered module (the solver module):
#  - in every metered function, the last call before each return (ret, or a
#    direct branch to another function in place of a return) is the call of
#    __commit_tls; calls of TLS descriptors and of the out-of-line atomic
#    helpers (__aarch64_*) do not count as calls here;
#  - every call of an allocation entry point follows the counter updates since
#    the previous call: two atomic additions (current, total) and the signed
#    maximum on the peak (an exclusive load/store loop, or LSE ldsmax/cas);
#    a release: one atomic addition;
#  - the per-thread counters are reached through TLS descriptors (the
#    adrp/ldr/add/blr sequence, R_AARCH64_TLSDESC relocations; every metered
#    function that reads the thread pointer calls a descriptor), never through
#    a static TLS model, which would not survive loading the module at run time;
#  - the atomic helpers and the metering runtime carry no instrumentation.
# Prints what it found: how many returns, allocation calls and descriptor calls,
# and which atomic helpers are called.
# Usage: check_machine_code.sh <llvm-objdump> <llvm-readelf> <module.so>
set -eu
objdump=$1
readelf=$2
module=$3

# --mattr=+lse decodes the LSE atomics of a build for Armv8.1-A or later.
"$objdump" -d --mattr=+lse --no-show-raw-insn -j .text "$module" | awk '
function exempt(name) {
    # The runtime, the out-of-line atomic helpers and their set-up, names left
    # unmetered on purpose, and the C runtime start-up and tear-down code.
    return name ~ /^(__check_fuel|__commit_tls|__aarch64_|init_have_lse_atomics|__velk_unmetered|_init$|_fini$|call_weak_fn|deregister_tm_clones|register_tm_clones|__do_global_dtors_aux|frame_dummy|_GLOBAL__sub_I_|__cxx_global_var_init)/
}
function fail(message) {
    print "FAIL in " fn ": " message
    failures++
}
/^[0-9a-f]+ <.*>:$/ {
    fn = substr($2, 2, length($2) - 3)
    last_call = "(none)"
    atomics = ""
    prev1 = prev2 = prev3 = ""
    next
}
/^ *[0-9a-f]+:/ {
    address = $1
    mnemonic = $2
    target = $NF
    text = $0
    sub(/^ *[0-9a-f]+:[ \t]*/, "", text)
    sub(/[ \t]*\/\/.*$/, "", text)

    if (exempt(fn) && fn !~ /^(__check_fuel|__commit_tls)$/) {
        # The helpers and start-up code must not commit.
        if (mnemonic == "bl" && target == "<__commit_tls>")
            fail("calls __commit_tls but is not instrumented code")
    }

    # A TLS descriptor call: adrp x0; ldr x1, [x0, #lo]; add x0, x0, #lo; blr x1.
    if (text ~ /^blr[ \t]+x1$/ && prev1 ~ /^add[ \t]+x0, x0, #/ && prev2 ~ /^ldr[ \t]+x1, \[x0, #/ &&
        prev3 ~ /^adrp[ \t]+x0,/) {
        descriptors++
        calls_descriptor[fn] = 1
        prev3 = prev2; prev2 = prev1; prev1 = text
        next
    }
    prev3 = prev2; prev2 = prev1; prev1 = text

    if (text ~ /^mrs[ \t]+x[0-9]+, TPIDR_EL0$/ && !exempt(fn))
        reads_thread_pointer[fn] = address

    # Atomic read-modify-writes, inline (LSE or exclusive pairs) or out of line.
    if (mnemonic == "bl" && target ~ /^<__aarch64_/) {
        helper = substr(target, 2, length(target) - 2)
        helpers[helper]++
        if (helper ~ /^__aarch64_ldadd/) atomics = atomics " add"
        else if (helper ~ /^__aarch64_cas/) atomics = atomics " max"
        else atomics = atomics " " helper
        next
    }
    if (mnemonic ~ /^(ld|st)add/) atomics = atomics " add"
    else if (mnemonic ~ /^((ld|st)smax|cas)/) atomics = atomics " max"
    else if (mnemonic ~ /^ld[a]?xr$/) atomics = atomics " max"

    if (mnemonic == "bl" || mnemonic == "blr") {
        if (target ~ /^<velk_(alloc|alloc_zeroed|realloc)@plt>$/) {
            allocation_sites++
            if (atomics !~ /^ add add max$/)
                fail("call of " target " at " address " preceded by atomics [" atomics " ]")
        } else if (target ~ /^<velk_dealloc@plt>$/) {
            allocation_sites++
            if (atomics !~ /^ add$/)
                fail("call of " target " at " address " preceded by atomics [" atomics " ]")
        }
        last_call = (mnemonic == "bl") ? target : text
        atomics = ""
        next
    }
    leaves = mnemonic == "ret" || (mnemonic == "b" && target ~ /^<[^+]*>$/ && target != "<" fn ">")
    if (leaves && !exempt(fn)) {
        returning++
        if (last_call != "<__commit_tls>")
            fail(text " at " address " after last call " last_call)
    }
}
END {
    for (f in reads_thread_pointer) {
        if (!(f in calls_descriptor)) {
            fn = f
            fail("reads the thread pointer at " reads_thread_pointer[f] " but calls no TLS descriptor")
        }
    }
    if (allocation_sites == 0 || returning == 0 || descriptors == 0) {
        print "FAIL: found no allocation call, return or TLS descriptor call to check"
        exit 1
    }
    line = ""
    for (h in helpers) line = line " " h " (" helpers[h] " calls)"
    print "checked " returning " returns, " allocation_sites " allocation calls and " \
          descriptors " TLS descriptor calls; atomic helpers called:" (line == "" ? " none" : line)
    exit failures > 0
}'

if "$readelf" -d "$module" | grep -q STATIC_TLS; then
    echo "FAIL: the module is marked STATIC_TLS"
    exit 1
fi
if "$readelf" -r "$module" | grep -q 'R_AARCH64_TLS_TPREL'; then
    echo "FAIL: the module has initial-exec TLS relocations"
    exit 1
fi
if ! "$readelf" -r "$module" | grep -q 'R_AARCH64_TLSDESC'; then
    echo "FAIL: no TLS descriptor relocation: the per-thread counters are not reached dynamically"
    exit 1
fi
echo "TLS descriptor relocations: $("$readelf" -r "$module" | grep -c 'R_AARCH64_TLSDESC')"
