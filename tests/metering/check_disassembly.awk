# The x86-64 half of the machine-code check (tests/harness/machine_code.awk
# holds the rules): the counter updates are locked instructions, xadd or add
# for an addition, cmpxchg for the peak's maximum.
/^[0-9a-f]+ <.*>:$/ {
    start_function($2)
    next
}
/^ *[0-9a-f]+:/ {
    mnemonic = $2
    if (mnemonic == "lock") {
        if (NF >= 3) { mnemonic = $3 } else { lock_pending = 1; next }
        locked = 1
    } else {
        locked = lock_pending
    }
    lock_pending = 0
    target = $NF
    if (locked) {
        if (mnemonic ~ /^(add|xadd|sub)/) atomics = atomics " add"
        else if (mnemonic ~ /^cmpxchg/) atomics = atomics " max"
        else atomics = atomics " " mnemonic
    }

    if (mnemonic ~ /^call/) {
        check_call(target, $1, target)
        next
    }
    # A tail call of an allocation entry point is a call all the same.
    if (mnemonic ~ /^jmp/ && target ~ /^<velk_/) check_call(target, $1, last_call)
    if (mnemonic ~ /^ret/ || (mnemonic ~ /^jmp/ && target ~ /^<[^+]*>$/ && target != "<" fn ">"))
        check_leave(mnemonic, $1)
}
END { finish("") }
