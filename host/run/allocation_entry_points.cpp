// The process's allocation entry points, as every host executable exports
// them to the modules it loads.
#include <velk/boundary.h>

#include "host/run/allocator.h"

using namespace velk::host;

extern "C" {

void *velk_alloc(size_t size, size_t align) { return allocate_block(size, align); }

void *velk_alloc_zeroed(size_t size, size_t align) { return allocate_zeroed_block(size, align); }

void *velk_realloc(void *ptr, size_t old_size, size_t align, size_t new_size) {
    return reallocate_block(ptr, old_size, align, new_size);
}

void velk_dealloc(void *ptr, size_t size, size_t align) { release_block(ptr, size, align); }

void velk_alloc_error(size_t size, size_t align) { handle_refusal(size, align); }

}  // extern "C"
