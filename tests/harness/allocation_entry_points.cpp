// The allocation entry points of the test executables: the host's allocator,
// behind a request count that can refuse the n-th request, and a trace of
// the calls when one runs.
#include <velk/boundary.h>

#include <atomic>
#include <initializer_list>
#include <mutex>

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

std::atomic<bool> tracing{false};
std::mutex trace_mutex;
AllocationTrace trace;

enum class Call : uint64_t { kAllocate, kAllocateZeroed, kReallocate, kRelease };

// Folds one call into the trace (64-bit FNV-1a over its words' bytes).
void record(Call call, std::initializer_list<uint64_t> words) {
    if (!tracing.load(std::memory_order_relaxed)) return;
    constexpr uint64_t kPrime = 0x100000001b3;
    std::lock_guard lock(trace_mutex);
    auto fold = [](uint64_t word) {
        for (int byte = 0; byte < 8; ++byte)
            trace.digest = (trace.digest ^ ((word >> (8 * byte)) & 0xff)) * kPrime;
    };
    fold(static_cast<uint64_t>(call));
    for (uint64_t word : words) fold(word);
    ++trace.calls;
}

}  // namespace

void start_allocation_trace() {
    std::lock_guard lock(trace_mutex);
    trace = AllocationTrace{0, 0xcbf29ce484222325};
    tracing.store(true, std::memory_order_relaxed);
}

AllocationTrace allocation_trace() {
    tracing.store(false, std::memory_order_relaxed);
    std::lock_guard lock(trace_mutex);
    return trace;
}

void refuse_allocation_number(uint64_t n) {
    requests.store(0, std::memory_order_relaxed);
    refused_request.store(n, std::memory_order_relaxed);
}

uint64_t allocation_requests() { return requests.load(std::memory_order_relaxed); }

}  // namespace velk::testing

using namespace velk;

extern "C" {

void *velk_alloc(size_t size, size_t align) {
    testing::record(testing::Call::kAllocate, {size, align});
    if (testing::refuse_this_request()) return nullptr;
    return host::allocate_block(size, align);
}

void *velk_alloc_zeroed(size_t size, size_t align) {
    testing::record(testing::Call::kAllocateZeroed, {size, align});
    if (testing::refuse_this_request()) return nullptr;
    return host::allocate_zeroed_block(size, align);
}

void *velk_realloc(void *ptr, size_t old_size, size_t align, size_t new_size) {
    testing::record(testing::Call::kReallocate, {old_size, align, new_size});
    if (testing::refuse_this_request()) return nullptr;
    return host::reallocate_block(ptr, old_size, align, new_size);
}

void velk_dealloc(void *ptr, size_t size, size_t align) {
    testing::record(testing::Call::kRelease, {size, align});
    host::release_block(ptr, size, align);
}

void velk_alloc_error(size_t size, size_t align) { host::handle_refusal(size, align); }

}  // extern "C"
