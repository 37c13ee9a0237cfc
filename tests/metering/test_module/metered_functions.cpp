// Functions the metering tests and the overhead benchmark call through
// dlopen. Built twice from this source: with the metering plugin (the module
// under test) and without it (the benchmark's baseline).
#include <cstddef>
#include <cstdint>

#include <velk/boundary.h>

#include "metering_runtime.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Returns a constant and so carries no charge. Reached through a volatile
// pointer so that it is neither inlined nor folded away at its call sites.
__attribute__((noinline)) int32_t uncharged_leaf() { return 42; }
int32_t (*volatile uncharged_leaf_pointer)() = uncharged_leaf;

// One block per iteration, neither unrolled nor vectorised, so the charge of
// a call is affine in `count` and the loop block runs exactly `count` times.
uint64_t iterate(uint64_t count) {
    uint64_t state = 0x9e3779b97f4a7c15ULL;
#pragma clang loop unroll(disable) vectorize(disable)
    for (uint64_t i = 0; i < count; ++i) state = state * 6364136223846793005ULL + i;
    return state;
}

// Loops of the other shapes the pass distinguishes, each running its block
// exactly `iterations` times: a step other than one, a pointer stepping over
// words, and a chain walk with no induction variable at all.
uint64_t step_down_by_three(uint64_t iterations) {
    uint64_t state = 7;
#pragma clang loop unroll(disable) vectorize(disable)
    for (int64_t i = 3 * static_cast<int64_t>(iterations); i > 0; i -= 3)
        state = state * 0x2545F4914F6CDD1DULL + static_cast<uint64_t>(i);
    return state;
}

uint64_t words[64];

uint64_t sum_words(uint64_t iterations) {
    uint64_t sum = 0;
    const uint64_t *end = words + (iterations < 64 ? iterations : 64);
#pragma clang loop unroll(disable) vectorize(disable)
    for (const uint64_t *word = words; word != end; ++word) sum = sum * 31 + *word;
    return sum;
}

// links[i] = i - 1: walking from `iterations` down to 0.
uint32_t links[64];

uint64_t follow_links(uint64_t iterations) {
    uint32_t at = static_cast<uint32_t>(iterations < 64 ? iterations : 63);
    uint64_t trace = 0;
    while (at != 0) {
        trace = trace * 3 + at;
        at = links[at];
    }
    return trace;
}

struct InitialiseLinks {
    InitialiseLinks() {
        for (uint32_t i = 1; i < 64; ++i) links[i] = i - 1;
    }
} initialise_links;

// Counted atomically: the thread test runs clean-ups on several threads.
int32_t cleanups_run = 0;

struct CountsCleanup {
    ~CountsCleanup() { __atomic_fetch_add(&cleanups_run, 1, __ATOMIC_RELAXED); }
};

__attribute__((noinline)) void throw_through_cleanup(int32_t value) {
    CountsCleanup guard;
    if (value != 0) throw value;
}

__attribute__((noinline)) void throw_without_cleanup(int32_t value) {
    if (value != 0) throw value;
}

}  // namespace

TEST_EXPORT int32_t constant_leaf() { return 42; }

TEST_EXPORT uint64_t loop_iterations(uint64_t count) { return iterate(count); }

TEST_EXPORT uint64_t loop_step_three(uint64_t iterations) { return step_down_by_three(iterations); }

TEST_EXPORT uint64_t loop_over_words(uint64_t iterations) { return sum_words(iterations); }

TEST_EXPORT uint64_t loop_following_links(uint64_t iterations) { return follow_links(iterations); }

// Calls `report` (a host function, unmetered) after charging a loop. With
// `through_leaf`, an uncharged metered function returns in between.
TEST_EXPORT uint64_t loop_then_report(uint64_t count, int32_t through_leaf, void (*report)()) {
    uint64_t result = iterate(count);
    if (through_leaf != 0) result += static_cast<uint64_t>(uncharged_leaf_pointer());
    report();
    return result;
}

TEST_EXPORT void *allocate(size_t size) { return velk_alloc(size, 8); }

TEST_EXPORT void *allocate_zeroed(size_t size) { return velk_alloc_zeroed(size, 8); }

TEST_EXPORT void *reallocate(void *pointer, size_t old_size, size_t new_size) {
    return velk_realloc(pointer, old_size, 8, new_size);
}

TEST_EXPORT void release(void *pointer, size_t size) { velk_dealloc(pointer, size, 8); }

// Leaves by unwinding, through a clean-up, out into the host.
TEST_EXPORT void throw_out_through_cleanup(int32_t value) { throw_through_cleanup(value); }

// The same without the clean-up.
TEST_EXPORT void throw_out_without_cleanup(int32_t value) { throw_without_cleanup(value); }

// Unwinds through a clean-up and catches: returns normally.
TEST_EXPORT int32_t catch_after_cleanup(int32_t value) {
    try {
        throw_through_cleanup(value);
    } catch (int32_t caught) {
        return caught;
    }
    return 0;
}

TEST_EXPORT int32_t cleanups_counted() { return __atomic_load_n(&cleanups_run, __ATOMIC_RELAXED); }

// CPU-bound loops without calls, for the overhead benchmark: a serial
// xorshift chain and a Collatz walk (single-block inner loops), and a loop
// whose body branches, so that its blocks are stepped on every iteration.
TEST_EXPORT uint64_t bench_xorshift(uint64_t iterations, uint64_t seed) {
    uint64_t x = seed | 1, sum = 0;
    for (uint64_t i = 0; i < iterations; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        sum += (x & 1) != 0 ? x >> 3 : x * 3;
    }
    return sum ^ x;
}

TEST_EXPORT uint64_t bench_branchy(uint64_t iterations, uint64_t seed) {
    uint64_t x = seed | 1, a = 0, b = 0;
    for (uint64_t i = 0; i < iterations; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        if ((x & 0x100) != 0) {
            a += x >> 5;
            a ^= a << 3;
            a *= 0x9E3779B97F4A7C15ULL;
        } else {
            b = b * 5 + (x >> 11);
        }
    }
    return a ^ b;
}

TEST_EXPORT uint64_t bench_collatz(uint64_t starts, uint64_t first) {
    uint64_t steps = 0;
    for (uint64_t start = first; start < first + starts; ++start) {
        uint64_t n = start;
        while (n > 1) {
            n = (n & 1) != 0 ? 3 * n + 1 : n / 2;
            ++steps;
        }
    }
    return steps;
}

// The calling thread's uncommitted counters. Left unmetered by name, so that
// reading them changes nothing.
TEST_EXPORT int64_t __velk_unmetered_pending_fuel() { return __thread_local_fuel_used; }

TEST_EXPORT uint64_t __velk_unmetered_pending_signature() {
    return __thread_local_runtime_signature;
}
