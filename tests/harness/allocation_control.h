// Control of the allocation entry points that every test executable exports
// (the harness's, in place of the host's): they count requests and can
// refuse one.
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

}  // namespace velk::testing
