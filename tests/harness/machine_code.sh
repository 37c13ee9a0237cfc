# Sourced by the machine-code checks of a metered module (one per
# architecture): the listing checked by tests/harness/machine_code.awk with
# the architecture's own awk program, and the checks that the per-thread
# counters are reached dynamically, never through a static TLS model, which
# would not survive loading the module at run time.

harness_dir=$(cd "$(dirname "$0")/../harness" && pwd)

# check_listing OBJDUMP MODULE ARCH_AWK [OBJDUMP_OPTION...]
check_listing() {
    listing_objdump=$1
    listing_module=$2
    listing_program=$3
    shift 3
    "$listing_objdump" -d --no-show-raw-insn "$@" -j .text "$listing_module" |
        awk -f "$harness_dir/machine_code.awk" -f "$listing_program"
}

# check_dynamic_tls READELF MODULE STATIC_RELOCATION DYNAMIC_RELOCATION
# Fails when the module is marked STATIC_TLS, holds a STATIC_RELOCATION
# (initial-exec access) or no DYNAMIC_RELOCATION.
check_dynamic_tls() {
    if "$1" -d "$2" | grep -q STATIC_TLS; then
        echo "FAIL: the module is marked STATIC_TLS"
        exit 1
    fi
    if "$1" -r "$2" | grep -q "$3"; then
        echo "FAIL: the module has initial-exec TLS relocations"
        exit 1
    fi
    if ! "$1" -r "$2" | grep -q "$4"; then
        echo "FAIL: no $4 relocation: the per-thread counters are not reached dynamically"
        exit 1
    fi
}
