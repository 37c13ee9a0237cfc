// How programs that run on mimalloc (host/CMakeLists.txt) use it: on large
// pages where they pay (large_pages.h decides), and with throwing forms of
// operator new.
//
// mimalloc's own operator new ends the process when
// memory runs out, where C++ promises std::bad_alloc, which velk turns into
// its out-of-memory message and status; these take the memory from malloc,
// which is mimalloc's, so that mimalloc's operator delete releases it.
#include "host/run/start_memory.h"
#include "host/supervise/large_pages.h"

#if VELK_WITH_MIMALLOC

#include <cstdlib>
#include <new>

#include <mimalloc.h>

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

// mimalloc reads the option at each segment it obtains from the system, so
// that from here on its new segments are madvised for 2 MiB pages.
void velk::host::use_large_pages() { mi_option_enable(mi_option_large_os_pages); }
bool velk::host::large_pages_available() { return true; }

void *operator new(std::size_t size) { return obtain_or_throw(size); }
void *operator new[](std::size_t size) { return obtain_or_throw(size); }
void *operator new(std::size_t size, std::align_val_t align) {
    return obtain_aligned_or_throw(size, align);
}
void *operator new[](std::size_t size, std::align_val_t align) {
    return obtain_aligned_or_throw(size, align);
}

uint64_t velk::host::least_start_address_space() {
    // One segment, and the libraries' own start-up beside it.
    return (uint64_t{32} << 20) + (uint64_t{2} << 20);
}

#else

uint64_t velk::host::least_start_address_space() { return uint64_t{2} << 20; }

#endif
