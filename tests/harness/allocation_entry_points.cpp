// The allocation entry points of the test executables: the host's allocator,
// behind a request count that can refuse the n-th request.
#include <velk/boundary.h>

#include <atomic>

#include "harness/allocation_control.h"
#include "host/run/allocator.h"

namespace velk::testing {

namespace {

std::atomic<uint64_t> requests{0};
std::atomic<uint64_t> refused_request{0};

// Counts a request and tells whether it is the one to refuse.
bool refuse_this_request() {
    uint64_t number = requests.fetch_add(1, std::memory_order_relaxed) + 1;
    return number == refused_request.load(std::memory_order_relaxed);
}

}  // namespace

void refuse_allocation_number(uint64_t n) {
    requests.store(0, std::memory_order_relaxed);
    refused_request.store(n, std::memory_order_relaxed);
}

uint64_t allocation_requests() { return requests.load(std::memory_order_relaxed); }

}  // namespace velk::testing

using namespace velk;

extern "C" {

void *velk_alloc(size_t size, size_t align) {
    if (testing::refuse_this_request()) return nullptr;
    return host::allocate_block(size, align);
}

void *velk_alloc_zeroed(size_t size, size_t align) {
    if (testing::refuse_this_request()) return nullptr;
    return host::allocate_zeroed_block(size, align);
}

void *velk_realloc(void *ptr, size_t old_size, size_t align, size_t new_size) {
    if (testing::refuse_this_request()) return nullptr;
    return host::reallocate_block(ptr, old_size, align, new_size);
}

void velk_dealloc(void *ptr, size_t size, size_t align) { host::release_block(ptr, size, align); }

void velk_alloc_error(size_t size, size_t align) { host::handle_refusal(size, align); }

}  // extern "C"
