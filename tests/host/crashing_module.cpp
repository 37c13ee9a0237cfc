// A stand-in module with the real one's exports whose entry_point crashes
// with a segmentation fault, to show that a crash ends only the solve's
// child process.
#include <velk/boundary.h>

#include <cstdint>
#include <cstdio>

extern "C" {

__attribute__((visibility("default"))) int64_t __fuel_remaining = 10000;
__attribute__((visibility("default"))) uint64_t __runtime_signature = 0;
__attribute__((visibility("default"))) uint64_t __total_memory_usage = 0;
__attribute__((visibility("default"))) int64_t __curr_memory_usage = 0;
__attribute__((visibility("default"))) int64_t __max_memory_usage = 0;

// Null, but read through a volatile so that the compiler cannot see it is.
volatile int *volatile crash_address = nullptr;

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *, void *,
                                                                   const VelkSaveSolutionTable *,
                                                                   VelkHyperparameterText *) {
    *crash_address = 1;
    return 0;
}

__attribute__((visibility("default"))) void help() { std::puts("A module that crashes."); }
}
