// Control of the allocation entry points that every test executable exports
// (the harness's, in place of the host's): they count requests, can refuse
// one, and can fold the sequence of calls into a digest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velk::testing {

// Refuses the `n`-th allocation request (1-based, counting every call of
// velk_alloc, velk_alloc_zeroed and velk_realloc) from now on; 0 refuses none.
void refuse_allocation_number(uint64_t n);

// Allocation requests (allocate, allocate zeroed, reallocate) since start or
// since the last refuse_allocation_number.
uint64_t allocation_requests();

// The calls of every entry point (allocate, allocate zeroed, reallocate,
// release) since start_allocation_trace: how many, and a digest of their
// kinds, sizes, alignments and old sizes in order (not their addresses),
// so that two runs made the same sequence exactly when both agree.
struct AllocationTrace {
    uint64_t calls = 0;
    uint64_t digest = 0;
    bool operator==(const AllocationTrace &) const = default;
};

// Starts a trace afresh; it runs until allocation_trace ends it.
void start_allocation_trace();
AllocationTrace allocation_trace();

}  // namespace velk::testing
