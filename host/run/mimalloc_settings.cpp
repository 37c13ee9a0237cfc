// How programs that run on mimalloc (host/CMakeLists.txt) use it: on large
// pages, and with throwing forms of operator new.
//
// A solve's data is millions of small blocks reached in random order (the
// occurrence lists, the clauses, their counts): on 4 KiB pages nearly every
// such access at 50,000 variables and beyond misses the address
// translation caches as well as the data caches, and set-up faults in each
// page apart. mimalloc's large-page option backs its segments with 2 MiB
// pages where the kernel allows it; it must be set before mimalloc first
// reads its options, hence a constructor that runs ahead of the program's
// own. MIMALLOC_LARGE_OS_PAGES=0 in the environment still turns it off.
//
// mimalloc's own operator new ends the process when
// memory runs out, where C++ promises std::bad_alloc, which velk turns into
// its out-of-memory message and status; these take the memory from malloc,
// which is mimalloc's, so that mimalloc's operator delete releases it.
#include "host/run/start_memory.h"

#if VELK_WITH_MIMALLOC

#include <cstdlib>
#include <new>

#include <mimalloc.h>

namespace {

__attribute__((constructor(101))) void prefer_large_pages() {
    if (std::getenv("MIMALLOC_LARGE_OS_PAGES") == nullptr)
        mi_option_enable(mi_option_large_os_pages);
}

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

uint64_t velk::host::least_start_address_space() {
    // One segment, and the libraries' own start-up beside it.
    return (uint64_t{32} << 20) + (uint64_t{2} << 20);
}

#else

uint64_t velk::host::least_start_address_space() { return uint64_t{2} << 20; }

#endif
