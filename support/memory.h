// Typed access to the process's allocation entry points.
//
// Every heap request of the module goes through these, because the metering
// counts memory at the calls of the entry points. A refusal goes to the
// process's allocation-failure handler, which does not return. Sizes are
// checked for overflow before anything is requested.
#pragma once

#include <velk/boundary.h>

#include <cstddef>
#include <cstdint>

#include "failure.h"

namespace velk {

// Largest request the allocator accepts for a given alignment.
constexpr uint64_t max_request(uint64_t align) {
    return static_cast<uint64_t>(INT64_MAX) - (align - 1);
}

// Bytes for `count` elements of `element_size`, or the capacity-overflow
// failure when they exceed what any allocator accepts.
inline size_t request_bytes(uint64_t count, uint64_t element_size, uint64_t align,
                            VELK_HERE_DEFAULTS) {
    uint64_t bytes;
    if (__builtin_mul_overflow(count, element_size, &bytes) || bytes > max_request(align))
        [[unlikely]]
        raise_failure_at("capacity overflow", SourceLocation{file, line, column});
    return bytes;
}

inline void *obtain(size_t size, size_t align) {
    void *ptr = velk_alloc(size, align);
    if (ptr == nullptr) [[unlikely]]
        velk_alloc_error(size, align);
    return ptr;
}

inline void *obtain_zeroed(size_t size, size_t align) {
    void *ptr = velk_alloc_zeroed(size, align);
    if (ptr == nullptr) [[unlikely]]
        velk_alloc_error(size, align);
    return ptr;
}

inline void *regrow(void *ptr, size_t old_size, size_t align, size_t new_size) {
    void *moved = velk_realloc(ptr, old_size, align, new_size);
    if (moved == nullptr) [[unlikely]]
        velk_alloc_error(new_size, align);
    return moved;
}

inline void release(void *ptr, size_t size, size_t align) { velk_dealloc(ptr, size, align); }

}  // namespace velk
