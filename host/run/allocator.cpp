/*
 * Hands out blocks from the C library's heap and keeps a process-wide count of the bytes granted
 * and not yet released. Allocation and growth ask beyond_limit first, then obtain the block and
 * count it at the size the caller names. A release subtracts the size it is given, so the two
 * sizes have to agree. An optional clock notes large requests and releases. A refusal comes back
 * as null, and handle_refusal is a separate step that ends the process.
 */
#include "host/run/allocator.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#include <sanitizer/allocator_interface.h>
#define VELK_KNOWS_BLOCK_SIZES 1
#endif
#endif

namespace velk::host {

namespace {

std::atomic<int64_t> live_bytes{0};
// Set once no other thread can reach the entry points.
std::atomic<bool> counted_in_one_thread{false};
// 0: no limit.
std::atomic<uint64_t> allocation_limit{0};
std::atomic<AllocErrorHandler> alloc_error_handler{nullptr};

// The large-request clock: nanoseconds of the steady clock, 0 for none.
std::atomic<size_t> clocked_bytes{0};
std::atomic<int64_t> last_large_request{0};
std::atomic<int64_t> first_large_release{0};

int64_t clock_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void note_request(size_t obtained) {
    size_t least = clocked_bytes.load(std::memory_order_relaxed);
    if (least == 0 || obtained < least) return;
    last_large_request.store(clock_now(), std::memory_order_relaxed);
    // A new large request forgets the earlier release, so the pair reads as the last request and
    // the first release after it. Requests at times 1 and 4 with releases at 2, 3 and 6 leave 4
    // and 6.
    first_large_release.store(0, std::memory_order_relaxed);
}

void note_release(size_t released) {
    size_t least = clocked_bytes.load(std::memory_order_relaxed);
    if (least == 0 || released < least) return;
    if (last_large_request.load(std::memory_order_relaxed) != 0 &&
        first_large_release.load(std::memory_order_relaxed) == 0)
        first_large_release.store(clock_now(), std::memory_order_relaxed);
}

void count_live(int64_t delta) {
    // The locked add is most of an entry point's own cost; with one thread
    // a load and a store count the same.
    if (counted_in_one_thread.load(std::memory_order_relaxed))
        live_bytes.store(live_bytes.load(std::memory_order_relaxed) + delta,
                         std::memory_order_relaxed);
    else
        live_bytes.fetch_add(delta, std::memory_order_relaxed);
}

// True when granting `growth` more bytes would pass the allocation limit.
bool beyond_limit(size_t growth) {
    uint64_t limit = allocation_limit.load(std::memory_order_relaxed);
    if (limit == 0) return false;
    int64_t live = live_bytes.load(std::memory_order_relaxed);
    uint64_t held = live < 0 ? 0 : static_cast<uint64_t>(live);
    // The first test keeps limit - growth from wrapping below zero. With a limit of 100 and 70
    // bytes held, a growth of 30 passes, as 70 is not above 70, and 31 is refused.
    return growth > limit || held > limit - growth;
}

constexpr size_t kMallocAlignment = alignof(std::max_align_t);

// Under a sanitizer the allocator knows each block's size: a release or
// reallocation that names another size than the block's is a fault of the
// caller, caught here at the call rather than as a drift of the live count.
void check_block_size(const void *ptr, size_t size, const char *operation) {
#if VELK_KNOWS_BLOCK_SIZES
    if (ptr == nullptr) return;
    size_t actual = __sanitizer_get_allocated_size(ptr);
    // Naming 24 bytes for a block of 32 stops the process here, while the caller is still on the
    // stack.
    if (actual != size) {
        std::fprintf(stderr, "velk: %s names %zu bytes for a block of %zu bytes\n", operation, size,
                     actual);
        std::abort();
    }
#else
    (void)ptr, (void)size, (void)operation;
#endif
}

void *aligned(size_t size, size_t align) {
    if (align <= kMallocAlignment) return std::malloc(size);
    void *ptr = nullptr;
    // posix_memalign reports failure by its return value, so ptr is used only when that is 0.
    // Blocks from either branch can be given to free.
    return posix_memalign(&ptr, align, size) == 0 ? ptr : nullptr;
}

}  // namespace

void set_allocation_limit(uint64_t bytes) {
    allocation_limit.store(bytes, std::memory_order_relaxed);
}

void count_in_this_thread_only() { counted_in_one_thread.store(true, std::memory_order_relaxed); }

int64_t allocator_live_bytes() { return live_bytes.load(std::memory_order_relaxed); }

void clock_large_requests(size_t least_bytes) {
    if (least_bytes != 0) {
        last_large_request.store(0, std::memory_order_relaxed);
        first_large_release.store(0, std::memory_order_relaxed);
    }
    // A threshold of 0 stops the clock but keeps the recorded times, so they can still be read
    // afterwards. Any other value starts from cleared times.
    clocked_bytes.store(least_bytes, std::memory_order_relaxed);
}

LargeRequestTimes large_request_times() {
    auto point = [](int64_t ns) -> std::optional<std::chrono::steady_clock::time_point> {
        if (ns == 0) return std::nullopt;
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::nanoseconds(ns)));
    };
    return LargeRequestTimes{point(last_large_request.load(std::memory_order_relaxed)),
                             point(first_large_release.load(std::memory_order_relaxed))};
}

void *allocate_block(size_t size, size_t align) {
    if (beyond_limit(size)) return nullptr;
    void *ptr = aligned(size, align);
    if (ptr != nullptr) count_live(static_cast<int64_t>(size));
    note_request(size);
    return ptr;
}

void *allocate_zeroed_block(size_t size, size_t align) {
    if (beyond_limit(size)) return nullptr;
    // calloc zeroes the block itself but takes no alignment, so an over-aligned block is cleared
    // by hand below, after the null check.
    void *ptr = align <= kMallocAlignment ? std::calloc(1, size) : aligned(size, align);
    if (ptr == nullptr) return nullptr;
    if (align > kMallocAlignment) std::memset(ptr, 0, size);
    count_live(static_cast<int64_t>(size));
    note_request(size);
    return ptr;
}

void *reallocate_block(void *ptr, size_t old_size, size_t align, size_t new_size) {
    check_block_size(ptr, old_size, "a reallocation");
    // Only the growth is held against the limit, so shrinking is not refused here. A refusal
    // leaves the old block untouched, still counted and still owned by the caller.
    if (new_size > old_size && beyond_limit(new_size - old_size)) return nullptr;
    void *moved;
    if (align <= kMallocAlignment) {
        moved = std::realloc(ptr, new_size);
    } else {
        moved = aligned(new_size, align);
        if (moved != nullptr) {
            // Copies the smaller of the two sizes, to stay inside both blocks. The old block is
            // freed only once the new one exists, so a failure loses nothing.
            std::memcpy(moved, ptr, old_size < new_size ? old_size : new_size);
            std::free(ptr);
        }
    }
    if (moved != nullptr)
        count_live(static_cast<int64_t>(new_size) - static_cast<int64_t>(old_size));
    if (new_size > old_size) note_request(new_size - old_size);
    return moved;
}

void release_block(void *ptr, size_t size, size_t) {
    // The check has to come before the free, while the sanitizer still knows the block.
    check_block_size(ptr, size, "a release");
    count_live(-static_cast<int64_t>(size));
    note_release(size);
    std::free(ptr);
}

AllocErrorHandler set_alloc_error_handler(AllocErrorHandler handler) {
    // Returns the handler that was set before, so a caller can put it back. Null brings back
    // print_refusal.
    return alloc_error_handler.exchange(handler);
}

void print_refusal(size_t size, size_t align) {
    std::fprintf(stderr, "velk: the allocator refused a request of %zu bytes (alignment %zu)\n",
                 size, align);
    std::fflush(stderr);
}

void handle_refusal(size_t size, size_t align) {
    // The handler is loaded once, so the pointer tested is the one called even if another thread
    // changes it meanwhile.
    if (AllocErrorHandler handler = alloc_error_handler.load(); handler != nullptr)
        handler(size, align);
    else
        print_refusal(size, align);
    // Reached whenever the handler returns, so a refusal does not get back to the code that asked.
    std::abort();
}

}  // namespace velk::host
