// When a solve's child asks for large pages.
#include <gtest/gtest.h>

#include "host/supervise/large_pages.h"

namespace velk::host {
namespace {

// Unsigned 64-bit, so products such as 8000 * kMiB are computed in 64 bits and don't overflow int.
constexpr uint64_t kMiB = uint64_t{1} << 20;

// Free blocks of order 0 to 10 in 4 KiB pages: order 9 is 2 MiB.
TEST(LargePages, CountsTheFreeMemoryInBlocksOfALargePageOrMore) {
    const char *buddyinfo =
        "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      "
        "1      3 \n"
        "Node 0, zone    DMA32      5      6      6      4      1      3      0      4      2      "
        "3    751 \n"
        "Node 0, zone   Normal  43053  45058  36228  20922   7582   1520    267     45     15     "
        "27    187 \n";
    // Order 9: 1 + 3 + 27 blocks of 2 MiB; order 10: 3 + 751 + 187 of 4 MiB.
    EXPECT_EQ(free_bytes_in_blocks(buddyinfo, 2 * kMiB, 4096), (31 * 2 + 941 * 4) * kMiB);
    // Raising the threshold to 4 MiB drops the order 9 column, so its 31 blocks no longer count
    // and only the last column's 941 remain, 3764 MiB.
    EXPECT_EQ(free_bytes_in_blocks(buddyinfo, 4 * kMiB, 4096), 941 * 4 * kMiB);
    // Empty text, a count that is no number, a line of another form and a count too large for 64
    // bits each give nullopt, not zero or a partial sum, which keeps unreadable text distinct from
    // no free blocks.
    for (const char *broken : {"", "Node 0, zone Normal 1 2 x\n", "something else entirely\n",
                               "Node 0, zone Normal 99999999999999999999999 1\n"})
        EXPECT_EQ(free_bytes_in_blocks(broken, 2 * kMiB, 4096), std::nullopt) << broken;
}

TEST(LargePages, OnlyForALongSearchWithTheBlocksReadyForTwiceItsMemory) {
    struct Case {
        const char *name;
        uint64_t ready;
        LargePageNeed need;
        bool pays;
    };
    // Two bounds are probed. Twice 400 MiB is 800 MiB, so 799 ready is refused and 1000 accepted.
    // For 4200000 clauses a quarter is 1050000 flips, which passes while one flip fewer does not.
    // With no flip count the memory bound alone decides: 0 bytes ready fall short of twice 1.
    const Case cases[] = {
        {"long search, blocks ready", 1000 * kMiB, {400 * kMiB, 1000, 7000000}, true},
        {"blocks for less than twice", 799 * kMiB, {400 * kMiB, 1000, 7000000}, false},
        {"set-up only (one flip)", 8000 * kMiB, {400 * kMiB, 4200000, 1}, false},
        {"a flip per four clauses", 8000 * kMiB, {400 * kMiB, 4200000, 1050000}, true},
        {"fewer flips", 8000 * kMiB, {400 * kMiB, 4200000, 1049999}, false},
        {"unknown solver, blocks ready", 1000 * kMiB, {400 * kMiB, 4200000, std::nullopt}, true},
        {"unknown solver, memory cut small", 0, {1, 1, std::nullopt}, false},
    };
    for (const Case &c : cases) EXPECT_EQ(large_pages_pay(c.ready, c.need), c.pays) << c.name;
}

}  // namespace
}  // namespace velk::host
