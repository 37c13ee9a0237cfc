// The module's own, hidden replacement of the global allocation functions, so
// that any library code compiled in that allocates with new reaches the
// process's allocation entry points and is counted. The module's own code
// allocates through List and never uses new.
//
// Each block carries a 16-byte header holding its size, so an unsized delete
// still releases exactly what was obtained.
#include <cstddef>
#include <new>

#include "support/memory.h"

namespace {

constexpr size_t kHeader = 16;

void *obtain_block(size_t size, size_t align) {
    if (align < kHeader) align = kHeader;
    size_t header = align;
    if (size > velk::max_request(align) - header) velk_alloc_error(size, align);
    size_t total = size + header;
    auto *base = static_cast<unsigned char *>(velk::obtain(total, align));
    *reinterpret_cast<size_t *>(base + header - sizeof(size_t)) = total;
    *reinterpret_cast<size_t *>(base + header - 2 * sizeof(size_t)) = align;
    return base + header;
}

void release_block(void *ptr) {
    if (ptr == nullptr) return;
    auto *user = static_cast<unsigned char *>(ptr);
    size_t total = *reinterpret_cast<size_t *>(user - sizeof(size_t));
    size_t align = *reinterpret_cast<size_t *>(user - 2 * sizeof(size_t));
    velk::release(user - align, total, align);
}

}  // namespace

void *operator new(size_t size) { return obtain_block(size, kHeader); }
void *operator new[](size_t size) { return obtain_block(size, kHeader); }
void *operator new(size_t size, std::align_val_t align) {
    return obtain_block(size, static_cast<size_t>(align));
}
void *operator new[](size_t size, std::align_val_t align) {
    return obtain_block(size, static_cast<size_t>(align));
}
void operator delete(void *ptr) noexcept { release_block(ptr); }
void operator delete[](void *ptr) noexcept { release_block(ptr); }
void operator delete(void *ptr, size_t) noexcept { release_block(ptr); }
void operator delete[](void *ptr, size_t) noexcept { release_block(ptr); }
void operator delete(void *ptr, std::align_val_t) noexcept { release_block(ptr); }
void operator delete[](void *ptr, std::align_val_t) noexcept { release_block(ptr); }
void operator delete(void *ptr, size_t, std::align_val_t) noexcept { release_block(ptr); }
void operator delete[](void *ptr, size_t, std::align_val_t) noexcept { release_block(ptr); }
