// The memory counters of a solve, against the storage each step obtains,
// worked out by hand, and the unmetered build's counters against the metered
// build's. A private copy of a module is loaded so that its counters, the
// peak included, start from zero.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/allocation_control.h"
#include "harness/modules.h"
#include "host/campaigns/generate.h"
#include "host/formats/seed_text.h"
#include "host/run/solve.h"

namespace velk::host {
namespace {

// One call of an allocation entry point as the counters see it: a positive
// size obtains (allocation, or the growth of a reallocation), a negative
// one releases.
using Storage = std::vector<int64_t>;

struct Figures {
    uint64_t total = 0;
    int64_t current = 0;
    int64_t peak = 0;

    // The peak samples current usage as it stood before each request that
    // obtains storage, never after it.
    void apply(const Storage &steps) {
        for (int64_t step : steps) {
            if (step > 0) {
                if (current > peak) peak = current;
                total += static_cast<uint64_t>(step);
            }
            current += step;
        }
    }
};

std::unique_ptr<Module> fresh_module(const char *path) {
    // Named after the original: a second copy of the same name would be the
    // first one again to the loader.
    std::filesystem::path copy =
        std::filesystem::temp_directory_path() / (std::filesystem::path(path).stem().string() +
                                                  "_fresh_" + std::to_string(getpid()) + ".so");
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    auto module = std::make_unique<Module>(copy.string());
    std::filesystem::remove(copy);
    return module;
}

std::unique_ptr<Module> fresh_metered_module() { return fresh_module(VELK_METERED_MODULE); }

using testing::solve_on;

// Three clauses over three variables; simplification needs three passes and
// leaves no working clause.
ChallengeValue three_passes() {
    ChallengeValue challenge;
    challenge.num_variables = 3;
    challenge.clauses = {{1, -2}, {-1, 3, -2}, {2, 2}};
    return challenge;
}

const Storage kThreePassesStorage = {
    +3,  -3,                       // the all-false report
    +3,  +3,                       // fixed_true, fixed_false
    +72, +8,  +12, +8,             // the private copy: records, then each clause
    +24, +8,                       // pass 1's next list (room 1), clause_buffer (room 2)
    +8,                            // {1, -2} kept
    +8,  +12, +72,                 // {-1, 3, -2}: the buffer grows to 4, the copy, the list to 4
    -8,  -12, -8,  -72,            // {2, 2} fixed 2; the copy is released
    +24,                           // pass 2: {1, -2} and {-1, 3, -2} shrink to units
    -8,  -12, -96,                 // pass 1's list released
    +24,                           // pass 3 finds nothing to do
    -24,                           // pass 2's (empty) list released; pass 3's is the result
    +72, +72,                      // pos_occurrences, neg_occurrences; nothing to reserve
    +3,                            // assignment; W = 0 leaves the rest empty
    -3,                            // the report of 1, 1, 1 releases the assignment
    -3,  -3,  -16, -24, -72, -72,  // the end: fixed lists, buffer, working, occurrences
};

// Three clauses over two variables, unchanged by simplification; variable
// 1's positive list outgrows its reservation. Variable 1 starts true, which
// satisfies everything, so the search reports at once.
ChallengeValue one_pass() {
    ChallengeValue challenge;
    challenge.num_variables = 2;
    challenge.clauses = {{1, 2}, {1, -2}, {1, 2}};
    return challenge;
}

const Storage kOnePassStorage = {
    +2,  -2,             // the all-false report
    +2,  +2,             // fixed_true, fixed_false
    +72, +8,  +8,  +8,   // the private copy
    +24, +8,             // the next list (room 1), clause_buffer (room 2)
    +8,                  // {1, 2} kept
    +8,  +72,            // {1, -2} kept; the list grows to 4
    +8,                  // {1, 2} kept
    -8,  -8,  -8,  -72,  // nothing changed; the copy is released
    +48, +48,            // pos_occurrences, neg_occurrences
    +16, +16, +16,       // room 3 / 2 + 1 = 2 for +1, +2, -2, first met in that order
    +16,                 // +1's third clause: room 2 grows to 4
    +2,  +3,  +24, +24,  // assignment, true_count, unsat_clauses, unsat_position
    -2,                  // the report releases the assignment
    -2,  -2,  -8,  -24, -96, -48, -48, -32, -16, -16, -3, -24, -24,  // the end
};

TEST(MemoryFiguresTest, CountersMatchTheStorageOrderExactly) {
    std::unique_ptr<Module> module = fresh_metered_module();
    Figures expected;
    for (const auto &[challenge, storage] :
         {std::pair{three_passes(), kThreePassesStorage}, std::pair{one_pass(), kOnePassStorage}}) {
        SolveOutcome outcome = solve_on(*module, challenge);
        ASSERT_FALSE(outcome.error);
        ASSERT_EQ(outcome.reports.size(), 2u);
        expected.apply(storage);
        ASSERT_EQ(expected.current, 0) << "the hand-made list must release all it obtains";
        EXPECT_EQ(outcome.after.total_memory_usage, expected.total);
        EXPECT_EQ(outcome.after.curr_memory_usage, 0);
        EXPECT_EQ(outcome.after.max_memory_usage, expected.peak);
    }
    // Worked out: the first solve peaks at 166 bytes, before its
    // next-list growth; the second at 321, before unsat_position.
    EXPECT_EQ(expected.peak, 321);
}

TEST(MemoryFiguresTest, AContradictionReleasesWhatTheFirstClauseFound) {
    std::unique_ptr<Module> module = fresh_metered_module();
    ChallengeValue challenge;
    challenge.num_variables = 4;
    challenge.clauses = {{}, {1, 2}, {3}};
    SolveOutcome outcome = solve_on(*module, challenge);
    ASSERT_FALSE(outcome.error);
    Figures expected;
    // The report; fixed lists; the copy (72 + 8 + 4; the empty clause
    // obtains nothing); the next list (room 1); an empty clause_buffer
    // obtains nothing. Then everything goes.
    expected.apply({+4, -4, +4, +4, +72, +8, +4, +24, -4, -4, -8, -4, -72, -24});
    EXPECT_EQ(outcome.after.total_memory_usage, expected.total);
    EXPECT_EQ(outcome.after.curr_memory_usage, 0);
    EXPECT_EQ(outcome.after.max_memory_usage, expected.peak);
}

// The two builds differ in fuel and signature only: solve after solve, on the
// instances of the cross-architecture conformance run (with and without a
// hyperparameter text, whose buffer is released), the three counters agree.
TEST(MemoryFiguresTest, UnmeteredBuildCountsMemoryAsTheMeteredBuildDoes) {
    std::unique_ptr<Module> metered = fresh_metered_module();
    std::unique_ptr<Module> unmetered = fresh_module(VELK_UNMETERED_MODULE);
    struct Instance {
        const char *seed;
        uint64_t num_variables;
        uint32_t clause_ratio_permille;
    };
    const Instance instances[] = {
        {"6a09e667f3bcc908b67ae8584caa73b23c6ef372fe94f82ba54ff53a5f1d36f1", 60, 3000},
        {"0000000000000000000000000000000000000000000000000000000000000001", 150, 4267},
        {"428a2f98d728ae227137449123ef65cdb5c0fbcfec4d3b2fe9b5dba58189dbbc", 400, 4100},
        {"0000000000000000000000000000000000000000000000000000000000000002", 2000, 4200},
    };
    std::vector<std::pair<ChallengeValue, std::optional<std::string>>> solves = {
        {three_passes(), std::nullopt}, {one_pass(), std::string(R"({"b": [1], "a": {}})")}};
    for (const Instance &instance : instances) {
        ChallengeValue challenge =
            generate_challenge(parse_seed_hex(instance.seed),
                               {instance.num_variables, instance.clause_ratio_permille});
        solves.push_back({challenge, std::nullopt});
        solves.push_back({challenge, std::string(R"({"k": 1})")});
    }
    for (const auto &[challenge, text] : solves) {
        SCOPED_TRACE(std::to_string(challenge.num_variables) + " variables" +
                     (text ? ", with a text" : ""));
        SolveOutcome m = solve_on(*metered, challenge, text);
        SolveOutcome u = solve_on(*unmetered, challenge, text);
        EXPECT_EQ(u.reports, m.reports);
        EXPECT_EQ(u.error, m.error);
        EXPECT_GT(m.after.total_memory_usage, m.before.total_memory_usage);
        EXPECT_EQ(u.after.total_memory_usage, m.after.total_memory_usage);
        EXPECT_EQ(u.after.curr_memory_usage, m.after.curr_memory_usage);
        EXPECT_EQ(u.after.max_memory_usage, m.after.max_memory_usage);
        EXPECT_EQ(u.before.fuel_remaining - u.after.fuel_remaining, 0);
    }
}

// The whole sequence of allocation calls, sizes and order, of solves that
// pass through every stage (simplification over repeated literals, lists
// that outgrow their reservation, the search's layout and its end), against
// the sequence recorded before the search's layout was reworked: the
// layout must keep every request where it was. 40,000 variables take the
// paths that ask for memory ahead.
TEST(MemoryFiguresTest, AllocationSequenceIsTheRecordedOne) {
    struct Case {
        uint64_t num_variables;
        uint32_t clause_ratio_permille;
        uint8_t seed_byte;
        testing::AllocationTrace recorded;
    };
    const Case cases[] = {
        {300, 4000, 1, {8903, 0xe3a940a6d004c95d}},
        {5000, 3900, 2, {145310, 0xe97da6f3085698a3}},
        {40000, 3600, 3, {1081281, 0x0aa551ffc8f3d615}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.num_variables) + " variables");
        Seed seed{};
        seed.fill(c.seed_byte);
        ChallengeValue challenge =
            generate_challenge(seed, {c.num_variables, c.clause_ratio_permille});
        for (const char *path : {VELK_METERED_MODULE, VELK_UNMETERED_MODULE}) {
            std::unique_ptr<Module> module = fresh_module(path);
            testing::start_allocation_trace();
            SolveOutcome outcome = solve_on(*module, challenge);
            testing::AllocationTrace trace = testing::allocation_trace();
            ASSERT_FALSE(outcome.error);
            // A search that ran out of flips ends the same way; one that
            // found a solution reports it, and the trace covers the search.
            EXPECT_EQ(outcome.reports.size(), 2u) << path;
            EXPECT_EQ(trace.calls, c.recorded.calls) << path;
            EXPECT_EQ(trace.digest, c.recorded.digest)
                << path << std::hex << " digest " << trace.digest;
        }
    }
}

}  // namespace
}  // namespace velk::host
