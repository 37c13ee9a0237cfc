// The flip's order of appends and removals, and the clause states and break
// counts it keeps, in both layouts of the search's working data.
#include "satisfiability/sat_maximize/flip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "satisfiability/sat_maximize/search_layout.h"
#include "stage_fixtures.h"

namespace velk_algorithms::satisfiability::sat_maximize {
namespace {

using testing::Clauses;

// The state set-up builds for `clauses` with every variable false (imposed
// as fixed values, so that nothing is drawn).
SearchState all_false(const Clauses &clauses, uint64_t n) {
    velk::List<uint8_t> none = velk::List<uint8_t>::zeroed(n);
    velk::List<uint8_t> every = velk::List<uint8_t>::zeroed(n);
    for (uint64_t v = 0; v < n; ++v) every[v] = 1;
    return build_search_state(testing::clause_list(clauses), n, none, every, FastRng::from_u64(1));
}

struct Compact {
    static CompactView lay_out(SearchWorkspace &workspace) {
        EXPECT_TRUE(workspace.compact_fits());
        return workspace.lay_out_compact();
    }
};

struct CompactInLists {
    static CompactListView lay_out(SearchWorkspace &workspace) {
        EXPECT_TRUE(workspace.compact_fits());
        return workspace.lay_out_compact_in_lists();
    }
};

struct Wide {
    static WideView lay_out(SearchWorkspace &workspace) { return workspace.lay_out_wide(); }
};

template <class Layout>
class FlipTest : public ::testing::Test {};

using Layouts = ::testing::Types<Compact, CompactInLists, Wide>;
TYPED_TEST_SUITE(FlipTest, Layouts);

template <class View>
std::vector<uint64_t> listed(const View &view) {
    return std::vector<uint64_t>(view.unsat_clauses, view.unsat_clauses + view.unsat_length);
}

// Where a listed clause's position is kept in each layout.
template <class ClauseRecord>
uint64_t position_of(const CompactViewOn<ClauseRecord> &view, uint64_t c) {
    return view.unsat_position[c];
}
uint64_t position_of(const WideView &view, uint64_t c) {
    return WideView::payload(view.clause_state[c]);
}

// Checks every clause state and break count of `view` against a count made
// afresh from the assignment.
template <class View>
void expect_consistent(const View &view, const Clauses &clauses, uint64_t n) {
    std::vector<uint32_t> breaks(n, 0);
    for (uint64_t c = 0; c < clauses.size(); ++c) {
        unsigned count = 0;
        uint64_t sole = 0;
        for (int32_t literal : clauses[c]) {
            uint64_t v = static_cast<uint64_t>(std::abs(literal)) - 1;
            if ((view.assignment[v] != 0) == (literal > 0)) ++count, sole = v;
        }
        ASSERT_EQ(true_count_of(view.clause_state[c]), count) << "clause " << c;
        if (count == 0) ASSERT_EQ(view.unsat_clauses[position_of(view, c)], c);
        if (count == 1) {
            ASSERT_EQ(view.payload(view.clause_state[c]), sole) << "clause " << c;
            ++breaks[sole];
        }
    }
    uint64_t unsat = 0;
    for (uint64_t c = 0; c < clauses.size(); ++c) unsat += true_count_of(view.clause_state[c]) == 0;
    ASSERT_EQ(view.unsat_length, unsat);
    for (uint64_t v = 0; v < n; ++v) ASSERT_EQ(view.break_count(v), breaks[v]) << "variable " << v;
}

// Variable 1 (index 0) occurs positively in clause 0 (unsatisfied) and
// negatively in clauses 1 (its only true literal) and 2; clauses 3 to 7 pad
// the state, 3 and 4 unsatisfied.
const Clauses kAroundVariableOne = {{1, 5}, {-1, 5}, {-1, -5}, {2, 5},
                                    {3, 4}, {-3, 4}, {3, -4},  {-3, -4}};

TYPED_TEST(FlipTest, TurningTrueAppendsBeforeItRemovesAndTurningBackReverses) {
    SearchState state = all_false(kAroundVariableOne, 5);
    SearchWorkspace workspace(state);
    auto view = TypeParam::lay_out(workspace);
    ASSERT_EQ(listed(view), (std::vector<uint64_t>{0, 3, 4}));
    EXPECT_EQ(view.break_count(0), 1u);

    flip_variable(view, 0);
    // 1 was appended ([0, 3, 4, 1]) and then 0 removed, the last element
    // filling its place. Removing first would have left [3, 4, 1].
    EXPECT_EQ(listed(view), (std::vector<uint64_t>{1, 3, 4}));
    EXPECT_EQ(view.assignment[0], 1u);
    expect_consistent(view, kAroundVariableOne, 5);
    EXPECT_EQ(view.break_count(0), 1u);  // clause 0
    EXPECT_EQ(view.break_count(4), 1u);  // clause 2, by -5 alone

    flip_variable(view, 0);
    // Turning false removes 1 first (4 fills its place: [4, 3]), then
    // appends 0. Appending first would have left [0, 3, 4].
    EXPECT_EQ(listed(view), (std::vector<uint64_t>{4, 3, 0}));
    EXPECT_EQ(view.assignment[0], 0u);
    expect_consistent(view, kAroundVariableOne, 5);
}

TYPED_TEST(FlipTest, AVariableOccurringNowhereOnlyChangesItsValue) {
    Clauses clauses = {{2, 3}, {-2, 3}, {2, -3}, {-2, -3}, {2, 4}, {3, 4}, {-4, 2}, {-4, 3}};
    SearchState state = all_false(clauses, 4);
    SearchWorkspace workspace(state);
    auto view = TypeParam::lay_out(workspace);
    std::vector<uint64_t> before = listed(view);
    flip_variable(view, 0);
    EXPECT_EQ(view.assignment[0], 1u);
    EXPECT_EQ(view.break_count(0), 0u);
    EXPECT_EQ(listed(view), before);
    expect_consistent(view, clauses, 4);
}

// The unsatisfied list as a flip must leave it, kept by a plain count of
// true literals per clause: clause by clause in ascending order, the
// negative occurrences first, a clause losing its last true literal goes to
// the end, and one gaining its first leaves, the last taking its place.
class ListModel {
public:
    ListModel(const Clauses &clauses, uint64_t n)
        : value_(n, false), count_(clauses.size(), 0), pos_(n), neg_(n) {
        for (uint64_t c = 0; c < clauses.size(); ++c)
            for (int32_t literal : clauses[c]) {
                uint64_t v = static_cast<uint64_t>(std::abs(literal)) - 1;
                (literal > 0 ? pos_ : neg_)[v].push_back(c);
                count_[c] += literal < 0;  // every variable starts false
            }
        for (uint64_t c = 0; c < clauses.size(); ++c)
            if (count_[c] == 0) list_.push_back(c);
    }

    void flip(uint64_t v) {
        bool turning_true = !value_[v];
        for (uint64_t c : neg_[v]) turning_true ? lose(c) : gain(c);
        for (uint64_t c : pos_[v]) turning_true ? gain(c) : lose(c);
        value_[v] = turning_true;
    }

    const std::vector<uint64_t> &list() const { return list_; }

private:
    void gain(uint64_t c) {
        if (count_[c]++ != 0) return;
        auto hole = std::find(list_.begin(), list_.end(), c);
        *hole = list_.back();
        list_.pop_back();
    }
    void lose(uint64_t c) {
        if (--count_[c] == 0) list_.push_back(c);
    }

    std::vector<bool> value_;
    std::vector<unsigned> count_;
    std::vector<std::vector<uint64_t>> pos_, neg_;
    std::vector<uint64_t> list_;
};

// Random clauses of two to five literals over a few variables, so that
// clauses with many true literals and variables with many occurrences are
// common, flipped at random: every state and count stays what a fresh
// count gives, and the list what the plain model keeps.
TYPED_TEST(FlipTest, RandomFlipsKeepEveryStateAndCountExact) {
    constexpr uint64_t n = 12;
    FastRng rng = FastRng::from_u64(7);
    Clauses clauses;
    for (int c = 0; c < 60; ++c) {
        std::vector<int32_t> clause;
        uint64_t length = 2 + rng.next64() % 4;
        std::vector<bool> used(n, false);
        while (clause.size() < length) {
            uint64_t v = rng.next64() % n;
            if (used[v]) continue;
            used[v] = true;
            clause.push_back(rng.next64() % 2 ? static_cast<int32_t>(v + 1)
                                              : -static_cast<int32_t>(v + 1));
        }
        clauses.push_back(clause);
    }
    SearchState state = all_false(clauses, n);
    SearchWorkspace workspace(state);
    auto view = TypeParam::lay_out(workspace);
    ListModel model(clauses, n);
    ASSERT_EQ(listed(view), model.list());
    for (int flip = 0; flip < 400; ++flip) {
        uint64_t v = rng.next64() % n;
        flip_variable(view, v);
        model.flip(v);
        ASSERT_NO_FATAL_FAILURE(expect_consistent(view, clauses, n)) << "after flip " << flip;
        ASSERT_EQ(listed(view), model.list()) << "after flip " << flip;
    }
}

TEST(CompactLayoutTest, FitsWhenTheBreakCountsFindRoomAboveTheStates) {
    // Five variables take a mask of 7: eight clauses leave room for 8
    // counts only when there are more than 7.
    SearchState fits = all_false(kAroundVariableOne, 5);
    EXPECT_TRUE(SearchWorkspace(fits).compact_fits());
    Clauses seven(kAroundVariableOne.begin(), kAroundVariableOne.end() - 1);
    SearchState too_few = all_false(seven, 5);
    EXPECT_FALSE(SearchWorkspace(too_few).compact_fits());
}

}  // namespace
}  // namespace velk_algorithms::satisfiability::sat_maximize
