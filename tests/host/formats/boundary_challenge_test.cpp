// The boundary record the host hands a module: read in place from the
// challenge's own clauses.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/formats/challenge_value.h"
#include "host/formats/dimacs_reader.h"

namespace velk::host {
namespace {

// Checks that a BoundaryChallenge exposes a parsed challenge without copying its literals: each
// non-empty list must point at the clause's own data, so the ChallengeValue has to outlive the
// record and stay unchanged. Empty lists must carry their element alignment as address, not null.
TEST(BoundaryChallenge, PointsIntoTheValueWithEachCapacityItsLength) {
    // The lone 0 is an empty clause, so the lengths are 3, 0, 1 and 2. The seed's final digits,
    // 2a, land in byte 31.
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
