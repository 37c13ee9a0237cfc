// Two campaigns paired by (instance, seed) on a fixture small enough to
// count by hand, each side's figures kept on its side.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/campaigns/compare.h"
#include "host/campaigns/result_lines_fixture.h"

namespace velk::host {
namespace {

using testing::PairEnd;
using testing::result_lines;

constexpr auto kSatisfied = SolveStatus::Satisfied;

// Pairs both solved: a.cnf 0 (B half A's fuel) and 1 (B twice A's); A
// alone: b.cnf 0 and 2; B alone: a.cnf 2; neither: b.cnf 1 (A's error, B's
// timeout). c.cnf is A's only, d.cnf B's only, and B holds b.cnf 1 twice.
const std::vector<PairEnd> kA = {
    {"a.cnf", 0, kSatisfied, 100, 0.1},           {"a.cnf", 1, kSatisfied, 400, 0.4},
    {"a.cnf", 2, SolveStatus::Timeout, 5000, 10}, {"b.cnf", 0, kSatisfied, 200, 0.2},
    {"b.cnf", 1, SolveStatus::Error, 10, 0.01},   {"b.cnf", 2, kSatisfied, 300, 0.3},
    {"c.cnf", 0, kSatisfied, 100, 0.1},
};
const std::vector<PairEnd> kB = {
    {"a.cnf", 0, kSatisfied, 50, 0.05},
    {"a.cnf", 1, kSatisfied, 800, 0.8},
    {"a.cnf", 2, kSatisfied, 300, 0.3},
    {"b.cnf", 0, SolveStatus::Timeout, 5000, 10},
    {"b.cnf", 1, SolveStatus::Timeout, 5000, 10},
    {"b.cnf", 1, SolveStatus::Timeout, 5000, 10},
    {"b.cnf", 2, SolveStatus::MemoryLimit, std::nullopt, 0.5},
    {"d.cnf", 0, kSatisfied, 100, 0.1},
};

TEST(Compare, PairsAreCountedOnTheirSideAndFiguresComparedOverThoseBothSolved) {
    std::vector<ResultLine> a = result_lines(kA, "a.jsonl"), b = result_lines(kB, "b.jsonl");
    Comparison ab = compare_results(a, b, Penalties{}, kDefaultSolvedRule);
    EXPECT_EQ(ab.a_lines, 7u);
    EXPECT_EQ(ab.b_lines, 7u);
    EXPECT_EQ(ab.paired, 6u);
    EXPECT_EQ(ab.a_only, 1u);
    EXPECT_EQ(ab.b_only, 1u);
    EXPECT_EQ(ab.solved_both, 2u);
    EXPECT_EQ(ab.solved_a_only, 2u);
    EXPECT_EQ(ab.solved_b_only, 1u);
    EXPECT_EQ(ab.solved_neither, 1u);
    using Endings = std::map<std::pair<std::string, std::string>, uint64_t>;
    EXPECT_EQ(ab.unsolved_endings, (Endings{{{"error", "timeout"}, 1}}));
    EXPECT_EQ(ab.fuel.ratios.count, 2u);
    EXPECT_EQ(ab.fuel.b_less, 1u);
    EXPECT_EQ(ab.fuel.b_more, 1u);
    EXPECT_DOUBLE_EQ(ab.fuel.ratios.max, 2.0);
    // Paired lines whose reports differ: each pair one side alone solved.
    std::vector<std::pair<std::string, std::string>> differences;
    for (const ReportDifference &difference : ab.differences)
        differences.emplace_back(difference.instance,
                                 difference.a_text.substr(0, difference.a_text.find(" reports")));
    EXPECT_EQ(differences,
              (std::vector<std::pair<std::string, std::string>>{
                  {"a.cnf", "timeout, 0"}, {"b.cnf", "satisfied, 1"}, {"b.cnf", "satisfied, 1"}}));

    // Turned round, every figure changes sides.
    Comparison ba = compare_results(b, a, Penalties{}, kDefaultSolvedRule);
    EXPECT_EQ(ba.solved_a_only, ab.solved_b_only);
    EXPECT_EQ(ba.solved_b_only, ab.solved_a_only);
    EXPECT_EQ(ba.unsolved_endings, (Endings{{{"timeout", "error"}, 1}}));
    EXPECT_DOUBLE_EQ(ba.fuel.ratios.max, 2.0);
    EXPECT_EQ(ba.mcnemar_p, ab.mcnemar_p);

    // A penalty of twice the limit for every pair a side left unsolved.
    Comparison penalised =
        compare_results(a, b, Penalties{Penalty{20, 10}, Penalty{20, 10}}, kDefaultSolvedRule);
    ASSERT_TRUE(penalised.par_wall.has_value());
    EXPECT_DOUBLE_EQ(penalised.par_wall->a, (0.1 + 0.4 + 20 + 0.2 + 20 + 0.3) / 6);
    EXPECT_DOUBLE_EQ(penalised.par_wall->b, (0.05 + 0.8 + 0.3 + 20 + 20 + 20) / 6);
}

TEST(Compare, ByInstanceInTheOrderAFirstNamesThem) {
    std::vector<ResultLine> a = result_lines(kA, "a.jsonl"), b = result_lines(kB, "b.jsonl");
    auto instances = compare_by_instance(a, b, Penalties{}, kDefaultSolvedRule);
    std::vector<std::pair<std::string, uint64_t>> paired;
    for (const auto &[instance, comparison] : instances)
        paired.emplace_back(instance, comparison.paired);
    EXPECT_EQ(paired, (std::vector<std::pair<std::string, uint64_t>>{
                          {"a.cnf", 3}, {"b.cnf", 3}, {"c.cnf", 0}, {"d.cnf", 0}}));
    EXPECT_EQ(instances[0].second.solved_b_only, 1u);
    EXPECT_EQ(instances[1].second.solved_a_only, 2u);
}

}  // namespace
}  // namespace velk::host
