// The solver end to end, through the modules' entry point.
#include "host/run/solve.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "harness/modules.h"
#include "harness/scripted_call.h"
#include "host/campaigns/generate.h"
#include "host/run/allocator.h"

namespace velk::host {
namespace {

// The outcome's error is compared with this text as a whole, so a failure with different wording
// does not pass for the expected one.
constexpr char kPanic[] = "Panic occurred calling solve_challenge";

using testing::solve_on;

// Builds a challenge by hand without checking it, so that out-of-range literals, empty clauses and
// zero variables can get through to the module. The seed bytes count up 0, 1, 2 and so on, which
// gives all hand-written challenges the same seed.
ChallengeValue challenge_of(uint64_t n, std::vector<std::vector<int32_t>> clauses) {
    ChallengeValue challenge;
    challenge.num_variables = n;
    challenge.clauses = std::move(clauses);
    for (size_t i = 0; i < challenge.seed.size(); ++i) challenge.seed[i] = static_cast<uint8_t>(i);
    return challenge;
}

// One byte value fills the whole seed, so size, ratio and that byte are enough to name an
// instance. The pinned assignment further down relies on the same three values giving the same
// instance.
ChallengeValue generated(uint64_t n, uint32_t ratio_permille, uint8_t seed_byte) {
    Seed seed{};
    seed.fill(seed_byte);
    return generate_challenge(seed, {n, ratio_permille});
}

// `fails` chooses between the panic error and no error at all. The all-false report is expected in
// both cases.
struct EndCase {
    const char *name;
    ChallengeValue challenge;
    bool fails;
};

void PrintTo(const EndCase &c, std::ostream *out) { *out << c.name; }

class SolveEndsTest : public ::testing::TestWithParam<EndCase> {};

// A failing solve must still have made its first report, so bad clauses are found only after the
// all-false report has gone out. Memory is compared with the state before the call, on the failing
// and the successful path alike.
TEST_P(SolveEndsTest, ReportsAllFalseFirstAndReleasesEverything) {
    const EndCase &c = GetParam();
    int64_t live_before = allocator_live_bytes();
    SolveOutcome outcome = solve_on(testing::metered_module(), c.challenge);

    EXPECT_EQ(outcome.error, c.fails ? std::optional<std::string>(kPanic) : std::nullopt);
    // Stops the test here if there is no report, since the next line indexes the first one.
    ASSERT_EQ(outcome.reports.size(), 1u);
    // With no variables this is an empty vector: the report must still be made, but it carries no
    // entries.
    EXPECT_EQ(outcome.reports[0], std::vector<uint8_t>(c.challenge.num_variables, 0));
    // Read once the host has released the error object, which the module
    // made and counted.
    EXPECT_EQ(allocator_live_bytes(), live_before);
    EXPECT_EQ(testing::metered_module().figures().curr_memory_usage,
              outcome.before.curr_memory_usage);
}

// A bad literal, an overlong clause or a lack of clauses is an error, while a contradiction is a
// normal end with one report. In the last case {1, 1, 1} shrinks to the unit 1 and fixes variable
// 1 true, which leaves {-1, -1, -1} without a literal that can hold.
INSTANTIATE_TEST_SUITE_P(
    Challenges, SolveEndsTest,
    ::testing::Values(EndCase{"no_clauses", challenge_of(3, {}), true},
                      EndCase{"literal_zero", challenge_of(3, {{1, 2}, {1, 0, 2}}), true},
                      EndCase{"literal_above_n", challenge_of(3, {{1, 4}}), true},
                      EndCase{"no_variables_and_a_literal", challenge_of(0, {{1}}), true},
                      EndCase{"most_negative_literal", challenge_of(3, {{INT32_MIN, 1}}), true},
                      // Clauses are taken in order: the bad literal fails before the
                      // empty clause would end the solve.
                      EndCase{"bad_literal_before_an_empty_clause", challenge_of(3, {{2, 5}, {}}),
                              true},
                      // Deliberately refused: a count of more than 255 would wrap.
                      EndCase{"clause_too_long_for_its_count",
                              [] {
                                  // Literals 1 to 256 over 256 variables are all in range and
                                  // distinct, so only the length, one above 255, can make this
                                  // clause fail.
                                  std::vector<int32_t> clause;
                                  for (int32_t v = 1; v <= 256; ++v) clause.push_back(v);
                                  return challenge_of(256, {clause});
                              }(),
                              true},
                      EndCase{"empty_first_clause", challenge_of(3, {{}, {1, 2}}), false},
                      EndCase{"no_variables_and_an_empty_clause", challenge_of(0, {{}}), false},
                      EndCase{"every_literal_made_false",
                              challenge_of(2, {{1, 1, 1}, {-1, -1, -1}, {1, 2}}), false}),
    [](const auto &info) { return std::string(info.param.name); });

// In the first pass {-1, 2} stays, {1, 1} fixes variable 1 true, and {-1, 3} then loses its -1 and
// fixes variable 3. The second pass reduces {-1, 2} to 2 and fixes that as well. No clause is left
// to search, so the second report is all true.
TEST(SolveTest, VariablesFixedBySimplificationAreReportedAtOnce) {
    SolveOutcome outcome =
        solve_on(testing::metered_module(), challenge_of(3, {{-1, 2}, {1, 1}, {-1, 3}}));
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.reports, (std::vector<std::vector<uint8_t>>{{0, 0, 0}, {1, 1, 1}}));
}

// The search may give up without an error, so a missing second report is accepted for a single
// instance. When there is one, the host's own `satisfies` judges it, not the module.
TEST(SolveTest, EveryReportAfterTheFirstSatisfiesTheChallenge) {
    // Counts the solved instances over all 27 combinations, so that the test cannot pass with the
    // check inside the `if` never reached. Three sizes times three seeds make 9 instances at each
    // ratio, which is where the lower bound comes from.
    int solved = 0;
    // At 1000 permille there are fewer clauses than a break count per
    // variable would need beside the compact clause states: the search takes
    // its wide layout.
    for (uint64_t n : {20, 60, 150})
        for (uint32_t ratio : {1000u, 3000u, 3800u})
            for (uint8_t seed_byte = 1; seed_byte <= 3; ++seed_byte) {
                ChallengeValue challenge = generated(n, ratio, seed_byte);
                SolveOutcome outcome = solve_on(testing::metered_module(), challenge);
                ASSERT_FALSE(outcome.error);
                ASSERT_GE(outcome.reports.size(), 1u);
                ASSERT_LE(outcome.reports.size(), 2u);
                EXPECT_EQ(outcome.reports[0], std::vector<uint8_t>(n, 0));
                if (outcome.reports.size() == 2) {
                    EXPECT_TRUE(satisfies(challenge, outcome.reports[1]))
                        << n << " variables, ratio " << ratio << ", seed " << int(seed_byte);
                    ++solved;
                }
            }
    // The under-constrained instances, at least, are all solved.
    EXPECT_GE(solved, 9);
}

// The first run has no text. The loop repeats it once without a text, then with an empty object
// and with an object that has keys in it; the reports must agree each time.
TEST(SolveTest, RunsAreReproducibleAndTheHyperparametersChangeNothing) {
    ChallengeValue challenge = generated(200, 3800, 7);
    Module &module = testing::metered_module();
    SolveOutcome first = solve_on(module, challenge);
    for (std::optional<std::string> text :
         {std::optional<std::string>(), std::optional<std::string>("{}"),
          std::optional<std::string>(R"({"noise": 0.9, "seed": [1, 2]})")}) {
        SolveOutcome again = solve_on(module, challenge, text);
        EXPECT_EQ(again.reports, first.reports);
        // Reading a text costs fuel of its own, so the figures are held equal only for the run
        // without one. They are compared as changes over the call, because both runs share one
        // module and its figures carry over from call to call.
        if (!text) {
            // Without a text to read the whole call runs the same blocks.
            EXPECT_EQ(again.before.fuel_remaining - again.after.fuel_remaining,
                      first.before.fuel_remaining - first.after.fuel_remaining);
            EXPECT_EQ(again.before.runtime_signature ^ again.after.runtime_signature,
                      first.before.runtime_signature ^ first.after.runtime_signature);
            EXPECT_EQ(again.after.total_memory_usage - again.before.total_memory_usage,
                      first.after.total_memory_usage - first.before.total_memory_usage);
        }
    }
}

TEST(SolveTest, OnlyTheFirstEightSeedBytesMatter) {
    ChallengeValue challenge = generated(200, 3800, 9);
    ChallengeValue other_tail = challenge;
    // XOR with a nonzero constant changes each byte from the ninth on, so no byte of the tail
    // keeps its old value by chance.
    for (size_t i = 8; i < other_tail.seed.size(); ++i) other_tail.seed[i] ^= 0xa5;
    ChallengeValue other_head = challenge;
    other_head.seed[0] ^= 1;

    Module &module = testing::metered_module();
    SolveOutcome base = solve_on(module, challenge);
    SolveOutcome tail = solve_on(module, other_tail);
    EXPECT_EQ(tail.reports, base.reports);
    // Equal fuel is a finer sign than equal reports: two different searches could still arrive at
    // the same assignment.
    EXPECT_EQ(tail.before.fuel_remaining - tail.after.fuel_remaining,
              base.before.fuel_remaining - base.after.fuel_remaining);
    // The first eight bytes seed the stream: another one searches otherwise.
    SolveOutcome head = solve_on(module, other_head);
    // Fuel is compared here and not the reports, since another search path may end in the same
    // assignment.
    EXPECT_NE(head.before.fuel_remaining - head.after.fuel_remaining,
              base.before.fuel_remaining - base.after.fuel_remaining);
}

// One challenge needs a search and the other is settled by simplification alone, so both ways to a
// second report meet an erring callback.
TEST(SolveTest, ACallbackThatAlwaysErrsChangesNothing) {
    for (const ChallengeValue &challenge :
         {generated(100, 3000, 4), challenge_of(3, {{-1, 2}, {1, 1}, {-1, 3}})}) {
        SolveOutcome recorded = solve_on(testing::metered_module(), challenge);
        int64_t live_before = allocator_live_bytes();
        testing::CallRequest request;
        request.challenge = &challenge;
        request.script.otherwise = testing::Reply::ReturnError;
        request.fuel = testing::kAmpleFuel;
        testing::CallResult erring = testing::call_entry_point(testing::metered_module(), request);
        EXPECT_FALSE(erring.error);
        // Both challenges must be solved for this to hold. Each of the two reports is answered
        // with an error, and so two errors have to be released.
        ASSERT_EQ(erring.reports.size(), 2u);
        EXPECT_EQ(erring.reports, recorded.reports);
        EXPECT_EQ(erring.errors_released, 2u);
        EXPECT_EQ(allocator_live_bytes(), live_before);
    }
}

// Metering may not influence the search. Only what is reported is compared between the two builds,
// not their figures.
TEST(SolveTest, MeteredAndUnmeteredBuildsReportAlike) {
    for (uint64_t n : {50, 300})
        for (uint32_t ratio : {3000u, 3800u}) {
            ChallengeValue challenge = generated(n, ratio, 11);
            SolveOutcome metered = solve_on(testing::metered_module(), challenge);
            SolveOutcome unmetered = solve_on(testing::unmetered_module(), challenge);
            EXPECT_EQ(metered.reports, unmetered.reports) << n << " variables, ratio " << ratio;
            EXPECT_FALSE(metered.error);
        }
}

// The expected text has 100 characters, one for each variable. A change to the generator, to the
// use of the seed or to the order of the search's choices changes it, and the stage tests then
// need the same update.
TEST(SolveTest, BothBuildsFollowTheHostSideStagesPath) {
    // The same instance and assignment that the stage tests pin down.
    ChallengeValue challenge = generated(100, 4000, 3);
    for (Module *module : {&testing::metered_module(), &testing::unmetered_module()}) {
        SolveOutcome outcome = solve_on(*module, challenge);
        ASSERT_EQ(outcome.reports.size(), 2u) << module->path();
        EXPECT_EQ(assignment_text(outcome.reports[1]),
                  "11101101101001110011001001001000001001001100001000101101000110010101010101111001"
                  "01111001010000011100")
            << module->path();
    }
}

TEST(SolveTest, ABudgetOfOneFlipEndsWithoutASecondReport) {
    // Two clauses over two million variables: (5000 + 0) x 2,000,000 is the
    // numerator constant itself, so the budget is a single flip. Variables 1
    // and 2 start false, leaving {1, 2} unsatisfied; one flip satisfies it
    // and the search ends there, before it would look again.
    ChallengeValue challenge = challenge_of(2000000, {{1, 2}, {-1, -2}});
    // Running out of flips is not an error: the call returns normally with only the all-false
    // report.
    SolveOutcome outcome = solve_on(testing::unmetered_module(), challenge);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.reports.size(), 1u);

    // With a budget to spare the same clauses end in a report.
    SolveOutcome small = solve_on(testing::unmetered_module(), challenge_of(2, {{1, 2}, {-1, -2}}));
    // From all false, flipping either variable satisfies {1, 2} and leaves {-1, -2} satisfied,
    // because the other variable is still false. A single flip is enough here too, but now the
    // search can look again and report.
    ASSERT_EQ(small.reports.size(), 2u);
    EXPECT_TRUE(satisfies(challenge_of(2, {{1, 2}, {-1, -2}}), small.reports[1]));
}

}  // namespace
}  // namespace velk::host
