// The host's allocation entry points (velk_alloc and friends, declared in
// velk/boundary.h), shared with every module it loads. A host executable must
// export them (link with ENABLE_EXPORTS / -rdynamic) so the module binds to
// them when it is loaded.
#pragma once

#include <cstdint>

namespace velk::host {

// Refuses the `n`-th allocation request (1-based, counting allocate, allocate
// zeroed and growing reallocations) from now on; 0 refuses none.
void refuse_allocation_number(uint64_t n);

// Bytes obtained through the entry points and not yet released, as the sizes
// passed to them say; any process-wide leak or double release shows here.
int64_t allocator_live_bytes();

// Allocation requests (allocate, allocate zeroed, reallocate) since start.
uint64_t allocation_requests();

}  // namespace velk::host
