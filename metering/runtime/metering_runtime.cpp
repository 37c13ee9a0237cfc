#include "metering_runtime.h"

#include <cstdio>
#include <cstdlib>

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

VELK_HIDDEN void __check_fuel(int64_t amount) {
    // The test uses this thread's own result, never a separate read, so every
    // commit that leaves the budget negative ends the process.
    int64_t left = __atomic_sub_fetch(&__fuel_remaining, amount, __ATOMIC_RELAXED);
    if (left < 0) {
        std::printf(
            "%s%lu\n", velk::boundary::kRuntimeSignatureLine,
            static_cast<unsigned long>(__atomic_load_n(&__runtime_signature, __ATOMIC_RELAXED)));
        std::exit(velk::boundary::kFuelExhaustedStatus);
    }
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
