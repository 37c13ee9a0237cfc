// The metered test modules as the tests see them: their five globals and
// their functions, resolved once per process with dlopen(RTLD_NOW).
#pragma once

#include <cstddef>
#include <cstdint>

namespace velk::metering_test {

struct MeteredModule {
    int64_t *fuel_remaining;
    uint64_t *runtime_signature;
    uint64_t *total_memory_usage;
    int64_t *curr_memory_usage;
    int64_t *max_memory_usage;

    int32_t (*constant_leaf)();
    // Loops whose block runs `count` times: unit step, step of three, a
    // pointer over words, a chain walk without induction variable.
    uint64_t (*loop_iterations)(uint64_t count);
    uint64_t (*loop_step_three)(uint64_t count);
    uint64_t (*loop_over_words)(uint64_t count);
    uint64_t (*loop_following_links)(uint64_t count);
    uint64_t (*loop_then_report)(uint64_t count, int32_t through_leaf, void (*report)());
    void *(*allocate)(size_t size);
    void *(*allocate_zeroed)(size_t size);
    void *(*reallocate)(void *pointer, size_t old_size, size_t new_size);
    void (*release)(void *pointer, size_t size);
    void (*throw_out_through_cleanup)(int32_t value);
    void (*throw_out_without_cleanup)(int32_t value);
    int32_t (*catch_after_cleanup)(int32_t value);
    int32_t (*cleanups_counted)();
    int64_t (*pending_fuel)();
    uint64_t (*pending_signature)();
    uint64_t (*bench_xorshift)(uint64_t iterations, uint64_t seed);
    uint64_t (*bench_collatz)(uint64_t starts, uint64_t first);
    uint64_t (*bench_branchy)(uint64_t iterations, uint64_t seed);
};

// The test module as built for the solver: compiled through clang with the
// plugin. Aborts the test program when the module or a symbol is missing.
const MeteredModule &meteredModule();

// The same source metered with a step in every charged block, for comparing
// the two placements of the steps.
const MeteredModule &referenceModule();

}  // namespace velk::metering_test
