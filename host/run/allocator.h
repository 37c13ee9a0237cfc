// The host's allocator: what the process's allocation entry points
// (velk_alloc and friends, declared in velk/boundary.h) do. The entry points
// themselves are defined apart (allocation_entry_points.cpp, in the
// velk_host_entry_points library), and a host executable must export them
// (link with ENABLE_EXPORTS / -rdynamic) so that a module binds to them when
// it is loaded.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace velk::host {

// velk_alloc, velk_alloc_zeroed, velk_realloc and velk_dealloc: null is a
// refusal (the allocation limit, or no memory left).
void *allocate_block(size_t size, size_t align);
void *allocate_zeroed_block(size_t size, size_t align);
void *reallocate_block(void *ptr, size_t old_size, size_t align, size_t new_size);
void release_block(void *ptr, size_t size, size_t align);

// What velk_alloc_error does: hands the refusal to the handler below, and
// aborts the process if that returns; with no handler, reports the refusal
// on standard error (print_refusal) and aborts.
[[noreturn]] void handle_refusal(size_t size, size_t align);

// "velk: the allocator refused a request of SIZE bytes (alignment ALIGN)"
// on standard error.
void print_refusal(size_t size, size_t align);

// What handle_refusal does with a refusal. It must not return
// (handle_refusal aborts if it does): it ends the process or throws, and
// says what it has to say itself, so that a refusal is told once. The
// default, nullptr, reports it and aborts. Returns the handler it replaces.
using AllocErrorHandler = void (*)(size_t size, size_t align);
AllocErrorHandler set_alloc_error_handler(AllocErrorHandler handler);

// Refuses every request that would bring the bytes held through the entry
// points above `bytes` (0: no limit), as a memory limit for a solve.
void set_allocation_limit(uint64_t bytes);

// Declares that from now on only the calling thread reaches the entry
// points, as in a solve's child process, alone after fork(): the live count
// is then kept without an atomic read-modify-write. There is no way back.
void count_in_this_thread_only();

// Bytes obtained through the entry points and not yet released, as the sizes
// passed to them say; any process-wide leak or double release shows here.
int64_t allocator_live_bytes();

// With `least_bytes` above 0, the entry points note the time of the last
// request that obtains at least that many bytes (an allocation of that size,
// or a reallocation growing by it), and of the first release of that size
// after it. A solver that allocates nothing while it searches thus marks
// the end of its set-up (its last large allocation) and the start of its
// teardown, for a size that its own allocations call for
// (known_solver.h); smaller requests are not
// timed, so that the clock costs nothing measurable. Starting clears both
// times; 0 stops the clock and keeps them.
void clock_large_requests(size_t least_bytes);
struct LargeRequestTimes {
    std::optional<std::chrono::steady_clock::time_point> last_request;
    std::optional<std::chrono::steady_clock::time_point> first_release_after;
};
LargeRequestTimes large_request_times();

}  // namespace velk::host
