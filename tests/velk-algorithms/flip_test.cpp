// The flip's order of appends and removals.
#include "satisfiability/sat_maximize/flip.h"

#include <gtest/gtest.h>

#include <vector>

namespace velk_algorithms::satisfiability::sat_maximize {
namespace {

// A hand-made state of ten clauses over one variable of interest (index 0),
// whose arrays a FlipView can point into.
struct Fixture {
    velk::List<OccurrenceList> pos;
    velk::List<OccurrenceList> neg;
    std::vector<uint8_t> assignment = {0};
    std::vector<uint8_t> true_count = std::vector<uint8_t>(10, 1);
    std::vector<uint64_t> unsat = std::vector<uint64_t>(10, 0);
    std::vector<uint64_t> position = std::vector<uint64_t>(10, kAbsent);
    uint64_t unsat_length = 0;

    Fixture(const std::vector<uint64_t> &positive, const std::vector<uint64_t> &negative) {
        pos.push_back(OccurrenceList::copy_of(positive.data(), positive.size()));
        neg.push_back(OccurrenceList::copy_of(negative.data(), negative.size()));
    }

    void list_unsat(const std::vector<uint64_t> &clauses) {
        for (uint64_t c : clauses) {
            position[c] = unsat_length;
            unsat[unsat_length++] = c;
            true_count[c] = 0;
        }
    }

    FlipView view() {
        return FlipView{pos.data(),   neg.data(),   assignment.data(), true_count.data(),
                        unsat.data(), unsat_length, position.data()};
    }

    static std::vector<uint64_t> listed(const FlipView &view) {
        return std::vector<uint64_t>(view.unsat_clauses, view.unsat_clauses + view.unsat_length);
    }
};

TEST(RemoveUnsatTest, TheLastElementFillsTheHole) {
    Fixture fixture({}, {});
    fixture.list_unsat({4, 9, 2});
    FlipView view = fixture.view();
    remove_unsat(view, 4);
    EXPECT_EQ(Fixture::listed(view), (std::vector<uint64_t>{2, 9}));
    EXPECT_EQ(fixture.position[2], 0u);
    EXPECT_EQ(fixture.position[9], 1u);
    EXPECT_EQ(fixture.position[4], kAbsent);
}

TEST(RemoveUnsatTest, RemovingTheLastElementMovesNothing) {
    Fixture fixture({}, {});
    fixture.list_unsat({4, 9, 2});
    FlipView view = fixture.view();
    remove_unsat(view, 2);
    EXPECT_EQ(Fixture::listed(view), (std::vector<uint64_t>{4, 9}));
    EXPECT_EQ(fixture.position[4], 0u);
    EXPECT_EQ(fixture.position[9], 1u);
    EXPECT_EQ(fixture.position[2], kAbsent);
}

TEST(FlipTest, TurningTrueAppendsBeforeItRemovesAndTurningBackReverses) {
    // neg = [3, 7] with counts 1 and 2, pos = [5] with count 0; clause 9,
    // unsatisfied too, has nothing to do with the variable but shows where
    // the moves land.
    Fixture fixture({5}, {3, 7});
    fixture.true_count[7] = 2;
    fixture.list_unsat({5, 9});
    FlipView view = fixture.view();

    flip_variable(view, 0);
    // 3 was appended ([5, 9, 3]) and then 5 removed, the last element
    // filling its place. Removing first would have left [9, 3].
    EXPECT_EQ(Fixture::listed(view), (std::vector<uint64_t>{3, 9}));
    EXPECT_EQ(fixture.position[3], 0u);
    EXPECT_EQ(fixture.position[9], 1u);
    EXPECT_EQ(fixture.position[5], kAbsent);
    EXPECT_EQ(fixture.true_count[3], 0u);
    EXPECT_EQ(fixture.true_count[7], 1u);
    EXPECT_EQ(fixture.true_count[5], 1u);
    EXPECT_EQ(fixture.assignment[0], 1u);

    flip_variable(view, 0);
    // Turning false removes 3 first ([9]), then appends 5. Appending first
    // would have left [5, 9].
    EXPECT_EQ(Fixture::listed(view), (std::vector<uint64_t>{9, 5}));
    EXPECT_EQ(fixture.position[5], 1u);
    EXPECT_EQ(fixture.position[9], 0u);
    EXPECT_EQ(fixture.position[3], kAbsent);
    EXPECT_EQ(fixture.true_count[3], 1u);
    EXPECT_EQ(fixture.true_count[7], 2u);
    EXPECT_EQ(fixture.true_count[5], 0u);
    EXPECT_EQ(fixture.assignment[0], 0u);
}

TEST(FlipTest, TheOrderOfSeveralTransitionsFollowsTheLists) {
    // The variable turns false: the listed clauses 1 and 6 of its negation
    // gain a true literal and leave, then 2 and 8, whose one true literal
    // was the variable's, are appended in list order.
    Fixture fixture({2, 8}, {1, 6});
    fixture.assignment[0] = 1;
    fixture.list_unsat({6, 4, 1});
    FlipView view = fixture.view();
    flip_variable(view, 0);
    // Remove 1 (last: [6, 4]), remove 6 ([4]), append 2 and 8.
    EXPECT_EQ(Fixture::listed(view), (std::vector<uint64_t>{4, 2, 8}));
    for (uint64_t i = 0; i < view.unsat_length; ++i)
        EXPECT_EQ(fixture.position[view.unsat_clauses[i]], i);
}

TEST(FlipTest, AVariableOccurringNowhereOnlyChangesItsValue) {
    Fixture fixture({}, {});
    fixture.list_unsat({4});
    FlipView view = fixture.view();
    flip_variable(view, 0);
    EXPECT_EQ(fixture.assignment[0], 1u);
    EXPECT_EQ(Fixture::listed(view), (std::vector<uint64_t>{4}));
    EXPECT_EQ(fixture.true_count, (std::vector<uint8_t>{1, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace velk_algorithms::satisfiability::sat_maximize
