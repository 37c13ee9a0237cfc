// Whether the process's allocator backs its memory with 2 MiB pages.
//
// Large pages pay where a solve reaches its tables in random order for long
// (the search: at 50,000 variables its records and lists no longer miss the
// address translation caches), and lose where a process mostly fills fresh
// memory once: each 2 MiB fault clears the whole page, and where the
// kernel's free memory is cut into small blocks (a full page cache, a day
// of builds) it compacts memory first, so that a set-up pays more in
// system time than it saves. On a virtual machine whose kernel hands its
// free 2 MiB blocks back to the host, nearly every large page is memory the
// host must provide again, at about 5 ms a page: a one-flip solve of a
// million variables then sets up in 1.4x the time. So velk asks for them
// only in a solve's child; only when the search is long beside the set-up
// (for a solver velk knows, at least one flip per four clauses: the shipped
// solver makes 0.73 at 200,000 variables and 4,000 permille, and one in all
// from about 213,000 variables on); and only when the kernel holds free
// memory in blocks of a large page or more for twice what the solve will
// take. The parent's reading and building, which touch their memory in
// order, stay on small pages. MIMALLOC_LARGE_OS_PAGES in the environment
// decides instead, everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velk::host {

// Free bytes that /proc/buddyinfo shows in blocks of at least `block_bytes`
// (`page_bytes` each of order 0), summed over every zone; nullopt when the
// text is not of that form.
std::optional<uint64_t> free_bytes_in_blocks(std::string_view buddyinfo, uint64_t block_bytes,
                                             uint64_t page_bytes);

// What the policy weighs of one solve.
struct LargePageNeed {
    // About what the solve takes at once.
    uint64_t bytes = 0;
    uint64_t num_clauses = 0;
    // The flips of its search, when velk knows its solver.
    std::optional<uint64_t> search_flips;
};

// The policy above, with `ready_bytes` free in blocks of a large page or more.
bool large_pages_pay(uint64_t ready_bytes, const LargePageNeed &need);

// Applies it in this process (a solve's child), unless the environment
// decides; without mimalloc, nothing.
void choose_large_pages_for(const LargePageNeed &need);

// Whether the process's allocator can be put on large pages: true on
// mimalloc (mimalloc_settings.cpp), false on another (a sanitizer build's).
bool large_pages_available();

// Backs the allocator's memory obtained from now on with large pages
// (mimalloc_settings.cpp; nothing on another allocator).
void use_large_pages();

}  // namespace velk::host
