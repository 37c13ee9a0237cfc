# The rules every machine-code check of a metered module shares, whatever the
# architecture; awk runs this file before the architecture's own program,
# which reads llvm-objdump's listing and calls these functions:
#  - in every metered function, the last call before each way out (a return,
#    or a direct jump to another function in place of one) is the call of
#    __commit_tls;
#  - every call of an allocation entry point follows the counter updates since
#    the previous call: two atomic additions (current, total) and the maximum
#    on the peak; a release, one atomic addition.
# The architecture's program keeps `atomics` (" add" or " max" per atomic
# update since the last call) and may set `extra_exempt`, a pattern of more
# function names without instrumentation.

# The runtime, names left unmetered on purpose, and the C runtime start-up and
# tear-down code linked into every shared object.
function exempt(name) {
    return name ~ /^(__check_fuel|__commit_tls|__velk_unmetered|_init$|_fini$|deregister_tm_clones|register_tm_clones|__do_global_dtors_aux|frame_dummy|_GLOBAL__sub_I_|__cxx_global_var_init)/ ||
           (extra_exempt != "" && name ~ extra_exempt)
}

function fail(message) {
    print "FAIL in " fn ": " message
    failures++
}

# A function's header line, "<address> <name>:".
function start_function(header) {
    fn = substr(header, 2, length(header) - 3)
    last_call = "(none)"
    atomics = ""
}

# A call of `target` (shown as `shown` when it is no direct call) at `address`.
function check_call(target, address, shown) {
    if (target ~ /^<velk_(alloc|alloc_zeroed|realloc)@plt>$/) {
        allocation_sites++
        if (atomics != " add add max")
            fail("call of " target " at " address " preceded by atomics [" atomics " ]")
    } else if (target ~ /^<velk_dealloc@plt>$/) {
        allocation_sites++
        if (atomics != " add")
            fail("call of " target " at " address " preceded by atomics [" atomics " ]")
    }
    last_call = shown
    atomics = ""
}

# A way out of the current function, `what` at `address`.
function check_leave(what, address) {
    if (exempt(fn)) return
    returning++
    if (last_call != "<__commit_tls>")
        fail(what " at " address " after last call " last_call)
}

# Ends the check: fails when nothing was found to check, else prints what was
# checked (and `more`, the architecture's own figures).
function finish(more) {
    if (allocation_sites == 0 || returning == 0) {
        print "FAIL: found no allocation call or no return to check"
        exit 1
    }
    print "checked " returning " returns and " allocation_sites " allocation calls" more
    exit failures > 0
}
