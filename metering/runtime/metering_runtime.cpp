#include "metering_runtime.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>
#include <velk/boundary_names.h>

#define VELK_EXPORT __attribute__((visibility("default")))
#define VELK_HIDDEN __attribute__((visibility("hidden")))

extern "C" {

VELK_EXPORT int64_t __fuel_remaining = 10000;
VELK_EXPORT uint64_t __runtime_signature = kInitialRuntimeSignature;
VELK_EXPORT uint64_t __total_memory_usage = 0;
VELK_EXPORT int64_t __curr_memory_usage = 0;
VELK_EXPORT int64_t __max_memory_usage = 0;

// The default (general-dynamic) model: the module is loaded at run time.
VELK_HIDDEN __thread int64_t __thread_local_fuel_used = 0;
VELK_HIDDEN __thread uint64_t __thread_local_runtime_signature = 0;

// The thread that ends the process on exhaustion, named by the address of its
// fuel counter (0 until then). Only that thread prints and exits: a host reads
// one signature line, and the C library's exit is not safe to call from
// several threads at once.
VELK_HIDDEN void *__fuel_exhausted_by = nullptr;

// Out of line and cold, so the commit path stays a subtraction and a compare.
[[gnu::noinline, gnu::cold]] VELK_HIDDEN void __check_fuel_exhausted(void) {
    void *self = &__thread_local_fuel_used;
    void *owner = nullptr;
    if (!__atomic_compare_exchange_n(&__fuel_exhausted_by, &owner, self, false, __ATOMIC_RELAXED,
                                     __ATOMIC_RELAXED)) {
        // A commit made while this thread's own exit runs (an exit handler)
        // changes nothing: the process is already ending with 87.
        if (owner == self) return;
        // Another thread is ending the process; its exit ends this one too.
        for (;;) pause();
    }
    std::printf(
        "%s%lu\n", velk::boundary::kRuntimeSignatureLine,
        static_cast<unsigned long>(__atomic_load_n(&__runtime_signature, __ATOMIC_RELAXED)));
    std::exit(velk::boundary::kFuelExhaustedStatus);
}

VELK_HIDDEN void __check_fuel(int64_t amount) {
    // The test uses this thread's own subtraction, never a separate read, and
    // compares the value before it with the amount: the exact difference is
    // negative exactly then, whereas the wrapped one hides exhaustion from a
    // budget near the most negative value.
    int64_t before = __atomic_fetch_sub(&__fuel_remaining, amount, __ATOMIC_RELAXED);
    if (before < amount) [[unlikely]]
        __check_fuel_exhausted();
}

VELK_HIDDEN void __commit_tls(void) {
    int64_t fuel = __thread_local_fuel_used;
    if (fuel >= 1) {
        __check_fuel(fuel);
        __thread_local_fuel_used = 0;
    }
    uint64_t signature = __thread_local_runtime_signature;
    if (signature != 0) {
        // The result stays unused so this compiles to a locked XOR, not a CAS loop.
        __atomic_fetch_xor(&__runtime_signature, signature, __ATOMIC_RELAXED);
        __thread_local_runtime_signature = 0;
    }
}

}  // extern "C"
