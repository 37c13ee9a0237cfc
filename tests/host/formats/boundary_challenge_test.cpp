// The boundary record the host hands a module: read in place from the
// challenge's own clauses.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/formats/dimacs_reader.h"

namespace velk::host {
namespace {

TEST(BoundaryChallenge, PointsIntoTheValueWithEachCapacityItsLength) {
    ChallengeValue value = parse_dimacs(
        "c seed " + std::string(62, '0') + "2a\np cnf 3 4\n1 -2 3 0\n0\n-3 0\n2 2 0\n", "x.cnf");
    BoundaryChallenge boundary(value);
    const VelkChallenge *record = boundary.get();
    EXPECT_EQ(record->num_variables, 3u);
    EXPECT_EQ(record->seed[31], 0x2a);
    ASSERT_EQ(record->clauses.length, 4u);
    EXPECT_EQ(record->clauses.capacity, 4u);
    for (size_t i = 0; i < value.clauses.size(); ++i) {
        const VelkLiteralList &list = record->clauses.clauses[i];
        EXPECT_EQ(list.length, value.clauses[i].size()) << i;
        EXPECT_EQ(list.capacity, list.length) << i;
        if (value.clauses[i].empty())
            // An empty list's address is its element alignment.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(list.literals), alignof(int32_t)) << i;
        else
            EXPECT_EQ(list.literals, value.clauses[i].data()) << i;
    }

    ChallengeValue empty = parse_dimacs("p cnf 0 0\n", "x.cnf");
    BoundaryChallenge none(empty);
    EXPECT_EQ(none.get()->clauses.length, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(none.get()->clauses.clauses), alignof(VelkLiteralList));
}

}  // namespace
}  // namespace velk::host

namespace velk::host {
namespace {

// Clauses built literal by literal across the end of a block of literals
// (the clause then moves whole), and copies that point into storage of
// their own.
TEST(ClauseList, KeepsEveryClauseWhereverItsBlockEnds) {
    std::vector<std::vector<int32_t>> expected;
    ClauseList clauses;
    // Past the first block's million literals, in clauses of 1 to 7.
    for (int32_t c = 0; clauses.literal_count() < 1100000; ++c) {
        clauses.open_clause();
        expected.emplace_back();
        for (int32_t i = 0; i <= c % 7; ++i) {
            clauses.add_to_last(c + i);
            expected.back().push_back(c + i);
        }
        if (c % 5 == 0) {
            clauses.push_back({-c});
            expected.push_back({-c});
        }
    }
    EXPECT_EQ(static_cast<std::vector<std::vector<int32_t>>>(clauses), expected);
    ClauseList copy = clauses;
    EXPECT_EQ(copy, clauses);
    EXPECT_EQ(copy.literal_count(), clauses.literal_count());
    EXPECT_NE(copy[0].data(), clauses[0].data());
    for (size_t i = 0; i < copy.size(); ++i) ASSERT_EQ(copy.records()[i].capacity, copy[i].size());
    ClauseList moved = std::move(copy);
    EXPECT_EQ(moved, clauses);
}

}  // namespace
}  // namespace velk::host
