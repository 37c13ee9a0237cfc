// The throwing forms of operator new for programs that run on mimalloc
// (host/CMakeLists.txt). mimalloc's own operator new ends the process when
// memory runs out, where C++ promises std::bad_alloc, which velk turns into
// its out-of-memory message and status; these take the memory from malloc,
// which is mimalloc's, so that mimalloc's operator delete releases it.
#if VELK_WITH_MIMALLOC

#include <cstdlib>
#include <new>

namespace {

void *obtain_or_throw(std::size_t size) {
    void *ptr = std::malloc(size != 0 ? size : 1);
    if (ptr == nullptr) throw std::bad_alloc();
    return ptr;
}

void *obtain_aligned_or_throw(std::size_t size, std::align_val_t align) {
    void *ptr = nullptr;
    if (posix_memalign(&ptr, static_cast<std::size_t>(align), size != 0 ? size : 1) != 0)
        throw std::bad_alloc();
    return ptr;
}

}  // namespace

void *operator new(std::size_t size) { return obtain_or_throw(size); }
void *operator new[](std::size_t size) { return obtain_or_throw(size); }
void *operator new(std::size_t size, std::align_val_t align) {
    return obtain_aligned_or_throw(size, align);
}
void *operator new[](std::size_t size, std::align_val_t align) {
    return obtain_aligned_or_throw(size, align);
}

#endif
