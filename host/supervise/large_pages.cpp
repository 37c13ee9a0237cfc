/*
 * Turns on large pages for the allocator only when the kernel has enough unfragmented free memory
 * for the work ahead. choose_large_pages_for reads the kernel's list of free blocks,
 * free_bytes_in_blocks sums those big enough to hold a large page, and large_pages_pay weighs the
 * sum against the need. A list that is missing or not understood leaves the allocator as it was.
 */
#include "host/supervise/large_pages.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/formats/text_words.h"

namespace velk::host {

namespace {

constexpr uint64_t kLargePageBytes = uint64_t{2} << 20;

// The whole of a small file of the kernel's (empty when it cannot be read).
std::string kernel_text(const char *path) {
    std::string text;
    if (FILE *file = std::fopen(path, "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < 65536)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

}  // namespace

std::optional<uint64_t> free_bytes_in_blocks(std::string_view buddyinfo, uint64_t block_bytes,
                                             uint64_t page_bytes) {
    // "Node 0, zone   Normal  43053  45058 ...": free blocks of order 0 up.
    uint64_t total = 0;
    bool any = false;
    for (std::string_view line : lines_of(buddyinfo)) {
        std::vector<std::string_view> words = words_of(line);
        // Counts start at the fifth word, after the node, its number, "zone" and the zone's name,
        // hence order + 4 below.
        if (words.size() < 5 || words[0] != "Node" || words[2] != "zone") return std::nullopt;
        for (size_t order = 0; order + 4 < words.size(); ++order) {
            uint64_t count = 0;
            for (char c : words[order + 4]) {
                // Checked before the multiplication, so that count * 10 + 9 still fits.
                if (c < '0' || c > '9' || count > (UINT64_MAX - 9) / 10) return std::nullopt;
                count = count * 10 + static_cast<uint64_t>(c - '0');
            }
            if (order >= 63) break;
            // With 4096-byte pages, order 9 is the first to reach 2 MiB (4096 << 9); three free
            // blocks of order 10 add 12 MiB.
            uint64_t block = page_bytes << order;
            if (block >= block_bytes && count <= UINT64_MAX / block &&
                total <= UINT64_MAX - count * block)
                total += count * block;
        }
        any = true;
    }
    // No line read is unknown, which differs from 0, a list without a block large enough.
    if (!any) return std::nullopt;
    return total;
}

bool large_pages_pay(uint64_t ready_bytes, const LargePageNeed &need) {
    // With 1000 clauses, 249 flips are too few and 250 pass; without a flip count, memory alone
    // decides.
    if (need.search_flips && *need.search_flips < need.num_clauses / 4) return false;
    return ready_bytes / 2 >= need.bytes;
}

// Without mimalloc (mimalloc_settings.cpp defines both there): none.
[[gnu::weak]] bool large_pages_available() { return false; }
[[gnu::weak]] void use_large_pages() {}

void choose_large_pages_for(const LargePageNeed &need) {
    // Set to any value, even an empty one, the variable keeps velk from choosing.
    if (std::getenv("MIMALLOC_LARGE_OS_PAGES") != nullptr) return;
    // Only where the kernel hands them out on request ("always" or
    // "madvise"; mimalloc asks by madvise).
    if (kernel_text("/sys/kernel/mm/transparent_hugepage/enabled").find("[never]") !=
        std::string::npos)
        return;
    long page = sysconf(_SC_PAGESIZE);
    std::optional<uint64_t> ready = free_bytes_in_blocks(
        kernel_text("/proc/buddyinfo"), kLargePageBytes, page > 0 ? uint64_t(page) : 4096);
    if (ready && large_pages_pay(*ready, need)) use_large_pages();
}

}  // namespace velk::host
