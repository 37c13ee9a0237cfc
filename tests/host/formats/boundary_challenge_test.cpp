// The boundary record the host hands a module: read in place from the
// challenge's own clauses.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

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

namespace velk::host {
namespace {

// Clauses built literal by literal across the end of a block of literals
// (the clause then moves whole), and copies of it.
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
    for (size_t i = 0; i < copy.size(); ++i) ASSERT_EQ(copy.records()[i].capacity, copy[i].size());
    ClauseList moved = std::move(copy);
    EXPECT_EQ(moved, clauses);
}

// Copies share the clauses until one changes: the change goes into storage
// of the changed list's own, whichever of the two changes and by whatever
// member, and the other keeps its contents at their addresses.
TEST(ClauseList, ACopyChangedLeavesTheOtherAsItWas) {
    const std::vector<std::vector<int32_t>> before = {{1, -2, 3}, {}, {-4}, {5, 6}};
    struct Change {
        const char *name;
        std::function<void(ClauseList &)> apply;
        std::vector<std::vector<int32_t>> after;
        uint64_t literals_after;
    };
    const std::vector<Change> changes = {
        {"push_back",
         [](ClauseList &list) {
             list.push_back({7, 8});
         },
         {{1, -2, 3}, {}, {-4}, {5, 6}, {7, 8}},
         8},
        {"open_clause",
         [](ClauseList &list) { list.open_clause(); },
         {{1, -2, 3}, {}, {-4}, {5, 6}, {}},
         6},
        {"add_to_last",
         [](ClauseList &list) { list.add_to_last(9); },
         {{1, -2, 3}, {}, {-4}, {5, 6, 9}},
         7},
        {"reserve", [](ClauseList &list) { list.reserve(1000); }, before, 6},
    };
    for (const Change &change : changes) {
        for (bool change_the_copy : {true, false}) {
            SCOPED_TRACE(std::string(change.name) +
                         (change_the_copy ? " on the copy" : " on the original"));
            ClauseList original(before);
            ClauseList copy = original;
            EXPECT_EQ(copy.records(), original.records());
            EXPECT_EQ(copy[0].data(), original[0].data());
            ClauseList &changed = change_the_copy ? copy : original;
            ClauseList &kept = change_the_copy ? original : copy;
            const VelkLiteralList *kept_records = kept.records();
            const int32_t *kept_literals = kept[3].data();
            change.apply(changed);
            EXPECT_EQ(static_cast<std::vector<std::vector<int32_t>>>(changed), change.after);
            EXPECT_EQ(changed.literal_count(), change.literals_after);
            EXPECT_EQ(static_cast<std::vector<std::vector<int32_t>>>(kept), before);
            EXPECT_EQ(kept.literal_count(), 6u);
            EXPECT_EQ(kept.records(), kept_records);
            EXPECT_EQ(kept[3].data(), kept_literals);
            EXPECT_NE(changed.records(), kept.records());
            // Contents decide equality, wherever they are held.
            EXPECT_EQ(changed == kept, change.after == before);
        }
    }
}

// The records a solve reads stay where they are while its copy lives,
// though the list it was copied from moves on to another file's clauses
// and the last other holder is gone.
TEST(ClauseList, RecordsOfACopyOutliveTheListTheyWereCopiedFrom) {
    auto cached = std::make_unique<ClauseList>(std::vector<std::vector<int32_t>>{{1, 2}, {-3}});
    ClauseList held = *cached;
    const VelkLiteralList *records = held.records();
    *cached = ClauseList{{4, 5, 6}};
    cached.reset();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(records, held.records());
    EXPECT_EQ(records[0].length, 2u);
    EXPECT_EQ(records[0].literals[0], 1);
    EXPECT_EQ(records[0].literals[1], 2);
    EXPECT_EQ(records[1].literals[0], -3);
    // Now the only holder, the list changes in place.
    const int32_t *literals = records[0].literals;
    held.push_back({7});
    EXPECT_EQ(held[0].data(), literals);
}

}  // namespace
}  // namespace velk::host
