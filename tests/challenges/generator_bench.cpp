// Figures for the instance generator and the draws it is built from: the
// time and peak heap of a million-variable instance, and draws per second of
// FastRng::next64 and IntRange::sample.
//
// The allocation entry points are defined here, malloc-based, with a byte
// counter, so the peak covers exactly what the generator requests.
#include <benchmark/benchmark.h>
#include <velk/boundary.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "challenges/satisfiability/challenge.h"
#include "challenges/satisfiability/fast_rng.h"
#include "challenges/satisfiability/int_range.h"

namespace {

// Both totals sum the sizes asked for, not what malloc really sets aside. They are plain integers
// without locking, so they hold while a single thread allocates.
uint64_t current_bytes = 0;
uint64_t peak_bytes = 0;

// Adds before it subtracts and looks at the peak after both, so a reallocation counts by its net
// change: growing 100 bytes to 150 raises the peak by at most 50.
void count(uint64_t added, uint64_t removed) {
    current_bytes += added;
    current_bytes -= removed;
    if (current_bytes > peak_bytes) peak_bytes = current_bytes;
}

void *aligned(size_t size, size_t align) {
    // malloc already meets alignments up to max_align_t. Stricter ones need posix_memalign, whose
    // blocks free() also accepts, so both kinds can be released alike.
    if (align <= alignof(std::max_align_t)) return std::malloc(size);
    void *ptr = nullptr;
    return posix_memalign(&ptr, align, size) == 0 ? ptr : nullptr;
}

}  // namespace

extern "C" {

void *velk_alloc(size_t size, size_t align) {
    count(size, 0);
    return aligned(size, align);
}

void *velk_alloc_zeroed(size_t size, size_t align) {
    void *ptr = velk_alloc(size, align);
    if (ptr != nullptr) std::memset(ptr, 0, size);
    return ptr;
}

void *velk_realloc(void *ptr, size_t old_size, size_t align, size_t new_size) {
    count(new_size, old_size);
    // std::realloc keeps no more than malloc's alignment, so a stricter block is moved by hand
    // below: allocate, copy the smaller of the two sizes, free the old block.
    if (align <= alignof(std::max_align_t)) return std::realloc(ptr, new_size);
    void *moved = aligned(new_size, align);
    if (moved != nullptr) std::memcpy(moved, ptr, old_size < new_size ? old_size : new_size);
    std::free(ptr);
    return moved;
}

void velk_dealloc(void *ptr, size_t size, size_t) {
    count(0, size);
    std::free(ptr);
}

void velk_alloc_error(size_t size, size_t align) {
    std::fprintf(stderr, "generator benchmark: a request of %zu bytes (alignment %zu) failed\n",
                 size, align);
    std::abort();
}

}  // extern "C"

namespace {

using velk_challenges::satisfiability::Challenge;
using velk_challenges::satisfiability::FastRng;
using velk_challenges::satisfiability::IntRange;
using velk_challenges::satisfiability::Track;

void BM_GenerateInstance(benchmark::State &state) {
    uint8_t seed[32];
    for (int i = 0; i < 32; ++i) seed[i] = static_cast<uint8_t>(i + 1);
    const Track track{1000000, 4267};
    uint64_t clauses = 0;
    // Restarts the peak from what is held now, so an earlier run of this function does not show in
    // the figure.
    peak_bytes = current_bytes;
    for (auto _ : state) {
        // The challenge dies at the end of each pass, so instances do not pile up in the peak, and
        // its destruction is part of the measured time.
        Challenge challenge = Challenge::generate_instance(seed, track);
        clauses = challenge.clauses.size();
        benchmark::DoNotOptimize(challenge.clauses.data());
    }
    state.counters["clauses"] = static_cast<double>(clauses);
    state.counters["peak_MiB"] = static_cast<double>(peak_bytes) / (1024.0 * 1024.0);
    // Items are clauses, so the reported rate is clauses per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * clauses));
}
BENCHMARK(BM_GenerateInstance)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FastRngNext64(benchmark::State &state) {
    FastRng rng = FastRng::from_u64(1);
    for (auto _ : state) benchmark::DoNotOptimize(rng.next64());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FastRngNext64);

void BM_IntRangeSample(benchmark::State &state) {
    FastRng rng = FastRng::from_u64(1);
    // The upper bound is exclusive: this range holds the million values 1 to 1000000.
    IntRange range = IntRange::new_range(1, 1000001);
    for (auto _ : state) benchmark::DoNotOptimize(range.sample(rng));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntRangeSample);

}  // namespace

BENCHMARK_MAIN();
