// The host's allocation entry points (velk_alloc and friends, declared in
// velk/boundary.h), shared with every module it loads. A host executable must
// export them (link with ENABLE_EXPORTS / -rdynamic) so the module binds to
// them when it is loaded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velk::host {

// What velk_alloc_error does once it has reported a refusal on standard
// error. It must not return (velk_alloc_error aborts if it does); the default,
// nullptr, aborts the process. Returns the handler it replaces.
using AllocErrorHandler = void (*)(size_t size, size_t align);
AllocErrorHandler set_alloc_error_handler(AllocErrorHandler handler);

// Refuses every request that would bring the bytes held through the entry
// points above `bytes` (0: no limit), as a memory limit for a solve.
void set_allocation_limit(uint64_t bytes);

// Refuses the `n`-th allocation request (1-based, counting allocate, allocate
// zeroed and growing reallocations) from now on; 0 refuses none.
void refuse_allocation_number(uint64_t n);

// Bytes obtained through the entry points and not yet released, as the sizes
// passed to them say; any process-wide leak or double release shows here.
int64_t allocator_live_bytes();

// Allocation requests (allocate, allocate zeroed, reallocate) since start.
uint64_t allocation_requests();

}  // namespace velk::host
