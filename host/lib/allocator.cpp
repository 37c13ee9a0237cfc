/*
 * Serves the allocation entry points from the C library's heap while keeping two process-wide
 * counts, requests made and bytes live. Each allocating call first takes a number in
 * refuse_this_request, which can turn that one request into a null result before the heap is
 * touched. A block's bytes are added only once the heap has granted it, by the size the caller
 * passes, so a release must name the size last granted. The counters are relaxed atomics: exact
 * across threads, but they order no other memory.
 */
#include "allocator.h"

#include <velk/boundary.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk::host {

namespace {

std::atomic<uint64_t> requests{0};
std::atomic<uint64_t> refused_request{0};
std::atomic<int64_t> live_bytes{0};

void count_live(int64_t delta) { live_bytes.fetch_add(delta, std::memory_order_relaxed); }

// Counts a request and tells whether it is the one to refuse.
bool refuse_this_request() {
    // fetch_add gives the count before this request, so adding 1 numbers requests from 1 and a
    // refused number of 0 matches none.
    uint64_t number = requests.fetch_add(1, std::memory_order_relaxed) + 1;
    return number == refused_request.load(std::memory_order_relaxed);
}

constexpr size_t kMallocAlignment = alignof(std::max_align_t);

void *aligned(size_t size, size_t align) {
    if (align <= kMallocAlignment) return std::malloc(size);
    void *ptr = nullptr;
    return posix_memalign(&ptr, align, size) == 0 ? ptr : nullptr;
}

}  // namespace

// Restarts the numbering, so n = 3 refuses the third request after this call and the fourth is
// served again.
void refuse_allocation_number(uint64_t n) {
    requests.store(0, std::memory_order_relaxed);
    refused_request.store(n, std::memory_order_relaxed);
}

int64_t allocator_live_bytes() { return live_bytes.load(std::memory_order_relaxed); }

uint64_t allocation_requests() { return requests.load(std::memory_order_relaxed); }

}  // namespace velk::host

using namespace velk::host;

extern "C" {

void *velk_alloc(size_t size, size_t align) {
    if (refuse_this_request()) return nullptr;
    void *ptr = aligned(size, align);
    if (ptr != nullptr) count_live(static_cast<int64_t>(size));
    return ptr;
}

void *velk_alloc_zeroed(size_t size, size_t align) {
    if (refuse_this_request()) return nullptr;
    void *ptr = align <= kMallocAlignment ? std::calloc(1, size) : aligned(size, align);
    if (ptr == nullptr) return nullptr;
    if (align > kMallocAlignment) std::memset(ptr, 0, size);
    count_live(static_cast<int64_t>(size));
    return ptr;
}

void *velk_realloc(void *ptr, size_t old_size, size_t align, size_t new_size) {
    if (refuse_this_request()) return nullptr;
    void *moved;
    if (align <= kMallocAlignment) {
        moved = std::realloc(ptr, new_size);
    } else {
        moved = aligned(new_size, align);
        // The old block is freed only after the copy; on failure the caller still owns it, as with
        // realloc.
        if (moved != nullptr) {
            std::memcpy(moved, ptr, old_size < new_size ? old_size : new_size);
            std::free(ptr);
        }
    }
    if (moved != nullptr) count_live(static_cast<int64_t>(new_size) - static_cast<int64_t>(old_size));
    return moved;
}

void velk_dealloc(void *ptr, size_t size, size_t) {
    count_live(-static_cast<int64_t>(size));
    std::free(ptr);
}

void velk_alloc_error(size_t size, size_t align) {
    std::fprintf(stderr, "velk: the allocator refused a request of %zu bytes (alignment %zu)\n",
                 size, align);
    std::fflush(stderr);
    std::abort();
}

}  // extern "C"
