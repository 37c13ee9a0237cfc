# The aarch64 half of the machine-code check (tests/harness/machine_code.awk
# holds the rules). The counter updates are LSE atomics (ldadd, ldsmax, cas),
# exclusive load/store loops, or calls of the out-of-line atomic helpers
# (__aarch64_*), which do not count as calls; neither do the calls of TLS
# descriptors (adrp x0; ldr x1, [x0, #lo]; add x0, x0, #lo; blr x1), and every
# metered function that reads the thread pointer calls one. The helpers and
# the start-up code must not commit.
BEGIN { extra_exempt = "^(__aarch64_|init_have_lse_atomics|call_weak_fn)" }
/^[0-9a-f]+ <.*>:$/ {
    start_function($2)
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
        if (mnemonic == "bl" && target == "<__commit_tls>")
            fail("calls __commit_tls but is not instrumented code")
    }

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
        check_call(target, address, mnemonic == "bl" ? target : text)
        next
    }
    if (mnemonic == "ret" || (mnemonic == "b" && target ~ /^<[^+]*>$/ && target != "<" fn ">"))
        check_leave(text, address)
}
END {
    for (f in reads_thread_pointer) {
        if (!(f in calls_descriptor)) {
            fn = f
            fail("reads the thread pointer at " reads_thread_pointer[f] " but calls no TLS descriptor")
        }
    }
    if (descriptors == 0) {
        print "FAIL: found no TLS descriptor call to check"
        exit 1
    }
    line = ""
    for (h in helpers) line = line " " h " (" helpers[h] " calls)"
    finish(", " descriptors " TLS descriptor calls; atomic helpers called:" (line == "" ? " none" : line))
}
