// How a solve's flips are told from the metered solve and its counting
// run: which run each ending needs, and what each counting run's end makes
// of the flips.
#include "host/run/flip_count.h"
#include "host/run/counting_globals.h"
#include "host/run/sat_maximize.h"

#include <gtest/gtest.h>

#include "satisfiability/sat_maximize/counting/flip_count.h"

namespace velk::host {
namespace {

using velk_algorithms::satisfiability::sat_maximize::kSearchWouldRun;

// The flip budget of each search here. An unknown ending whose search ran is expected to count
// exactly this many flips.
constexpr uint64_t kBudget = 5000;
const std::vector<std::vector<uint8_t>> kAllFalse = {{0, 0}};
// The first report is the same as in kAllFalse; the second stands for a solution that reached the
// host, which is what sets the two fuel-exhausted cases apart.
const std::vector<std::vector<uint8_t>> kSolved = {{0, 0}, {1, 0}};

// Sets the status, reports and count and leaves the rest of the outcome at its defaults. Leaving
// counted out stands for a run whose records hold no count.
IsolatedOutcome ended(SolveStatus status, std::vector<std::vector<uint8_t>> reports,
                      std::optional<uint64_t> counted = std::nullopt) {
    IsolatedOutcome outcome;
    outcome.status = status;
    outcome.reports = std::move(reports);
    outcome.counted_flips = counted;
    return outcome;
}

TEST(FlipCounterTest, RunsTheCountingBuildOnlyWhereTheFlipsAreNotKnown) {
    FlipCounter counter("counting.so");
    // The two searches differ only in runs: empty while no set-up has told whether the search
    // starts, true once one has.
    ChallengeSearch unknown{kBudget, std::nullopt}, runs{kBudget, true};
    struct Case {
        SolveStatus status;
        const ChallengeSearch &search;
        FlipCounting needed;
    } cases[] = {
        {SolveStatus::Satisfied, unknown, FlipCounting::Whole},
        {SolveStatus::Satisfied, runs, FlipCounting::Whole},
        {SolveStatus::Unknown, unknown, FlipCounting::SetUpOnly},
        // Known for every seed once a set-up has told.
        {SolveStatus::Unknown, runs, FlipCounting::None},
        {SolveStatus::FuelExhausted, unknown, FlipCounting::None},
        {SolveStatus::Timeout, unknown, FlipCounting::None},
        {SolveStatus::Error, unknown, FlipCounting::None},
    };
    // Each row is asked twice: with a counting build, where the ending and the search decide, and
    // without one, where the answer has to be None whatever the ending.
    for (const Case &c : cases) {
        SCOPED_TRACE(status_name(c.status));
        EXPECT_EQ(counter.needed(ended(c.status, kAllFalse), c.search), c.needed);
        EXPECT_EQ(FlipCounter(std::nullopt).needed(ended(c.status, kAllFalse), c.search),
                  FlipCounting::None);
    }
    // The solution reached the host before the fuel ran out.
    EXPECT_EQ(counter.needed(ended(SolveStatus::FuelExhausted, kSolved), unknown),
              FlipCounting::Whole);
    // phase_request_bytes is set here so that its absence below shows that request() drops it,
    // rather than that it was empty from the start.
    SolveRequest request;
    request.module_path = "sat_maximize.so";
    request.phase_request_bytes = 64;
    SolveRequest counting = counter.request(request, FlipCounting::SetUpOnly);
    EXPECT_EQ(counting.module_path, "counting.so");
    EXPECT_EQ(counting.flip_counting, FlipCounting::SetUpOnly);
    EXPECT_FALSE(counting.phase_request_bytes);
}

// Only an unknown ending whose search is in doubt looks at the clauses,
// and only a solver velk knows reads them.
TEST(FlipCounterTest, LearnsFromTheClausesOnlyWhatAnUnknownEndingNeeds) {
    // Each clause names two distinct variables even where literals repeat: {-2, 3, 3} has 2 and 3,
    // and {4, -4, 1} has 4 and 1. That is enough to expect runs to become true.
    ChallengeValue every_two{{}, 4, {{1, 2}, {-2, 3, 3}, {4, -4, 1}}};
    // {3, 3} has two literals but one variable, so it counts as a unit, and the clauses alone
    // leave it open whether the search runs.
    ChallengeValue with_unit{{}, 4, {{1, 2}, {3, 3}}};
    struct Case {
        const char *name;
        SolveStatus status;
        const ChallengeValue &challenge;
        const KnownSolver *solver;
        std::optional<bool> runs_before;
        std::optional<bool> runs_after;
    } cases[] = {
        {"unknown, every clause of two variables", SolveStatus::Unknown, every_two, &sat_maximize(),
         std::nullopt, true},
        {"unknown, a unit", SolveStatus::Unknown, with_unit, &sat_maximize(), std::nullopt,
         std::nullopt},
        {"told already", SolveStatus::Unknown, with_unit, &sat_maximize(), false, false},
        {"satisfied", SolveStatus::Satisfied, every_two, &sat_maximize(), std::nullopt,
         std::nullopt},
        {"a solver velk does not know", SolveStatus::Unknown, every_two, nullptr, std::nullopt,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh search for each row, since learn_from_clauses writes its finding into it.
        ChallengeSearch search{kBudget, c.runs_before};
        // Built without a counting module: what the clauses tell does not depend on having one.
        FlipCounter(std::nullopt, c.solver)
            .learn_from_clauses(ended(c.status, kAllFalse), c.challenge, search);
        EXPECT_EQ(search.runs, c.runs_after);
    }
}

// record() writes the flips and any note into the metered outcome, and what it learned about the
// search into search.runs. A count is taken only if the reports agree; the endings must agree too,
// except that a metered run out of fuel after its solution may pair with a satisfied counting run.
TEST(FlipCounterTest, TakesTheCountOnlyFromARunThatEndedAsTheModulesDid) {
    FlipCounter counter("counting.so");
    // In a whole run the count is the flips themselves: 321 gives 321 and leaves runs unset. In a
    // set-up run it is a verdict: kSearchWouldRun gives kBudget, 5000, with runs true, and 0 gives
    // 0 flips with runs false. With no counting run, an unknown ending whose runs is already true
    // gives 5000 again.
    struct Case {
        const char *name;
        IsolatedOutcome metered;
        FlipCounting mode;
        IsolatedOutcome counted;
        std::optional<bool> runs_before;
        std::optional<uint64_t> flips;
        std::optional<bool> runs_after;
        std::string note;
    } cases[] = {
        {"whole, counted", ended(SolveStatus::Satisfied, kSolved), FlipCounting::Whole,
         ended(SolveStatus::Satisfied, kSolved, 321), std::nullopt, 321, std::nullopt, ""},
        {"set-up, the search runs", ended(SolveStatus::Unknown, kAllFalse), FlipCounting::SetUpOnly,
         ended(SolveStatus::Unknown, kAllFalse, kSearchWouldRun), std::nullopt, kBudget, true, ""},
        {"set-up, a contradiction", ended(SolveStatus::Unknown, kAllFalse), FlipCounting::SetUpOnly,
         ended(SolveStatus::Unknown, kAllFalse, 0), std::nullopt, 0, false, ""},
        {"known from an earlier set-up", ended(SolveStatus::Unknown, kAllFalse), FlipCounting::None,
         IsolatedOutcome{}, true, kBudget, true, ""},
        {"reports that differ", ended(SolveStatus::Satisfied, kSolved), FlipCounting::Whole,
         ended(SolveStatus::Satisfied, {{0, 0}, {0, 1}}, 321), std::nullopt, std::nullopt,
         std::nullopt, "the counting build's reports differ from the module's"},
        {"a counting run that timed out", ended(SolveStatus::Satisfied, kSolved),
         FlipCounting::Whole, ended(SolveStatus::Timeout, {{0, 0}}), std::nullopt, std::nullopt,
         std::nullopt, "the counting build's run ended timeout where the module's ended satisfied"},
        {"no count in the records", ended(SolveStatus::Satisfied, kSolved), FlipCounting::Whole,
         ended(SolveStatus::Satisfied, kSolved), std::nullopt, std::nullopt, std::nullopt,
         "the counting build's run counted nothing"},
        {"fuel out as the solution was reported", ended(SolveStatus::FuelExhausted, kSolved),
         FlipCounting::Whole, ended(SolveStatus::Satisfied, kSolved, 321), std::nullopt, 321,
         std::nullopt, ""},
        {"fuel out before a solution", ended(SolveStatus::FuelExhausted, kAllFalse),
         FlipCounting::None, IsolatedOutcome{}, std::nullopt, std::nullopt, std::nullopt, ""},
        {"an ending that leaves them unknown", ended(SolveStatus::Timeout, {}), FlipCounting::None,
         IsolatedOutcome{}, std::nullopt, std::nullopt, std::nullopt, ""},
    };
    // Not const, because record() changes c.metered in place.
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChallengeSearch search{kBudget, c.runs_before};
        // Mode None means that no counting run was made, so record() gets a null pointer rather
        // than the row's empty placeholder outcome.
        counter.record(c.metered, c.mode, c.mode == FlipCounting::None ? nullptr : &c.counted,
                       search);
        EXPECT_EQ(c.metered.flips, c.flips);
        EXPECT_EQ(search.runs, c.runs_after);
        // An absent note compares as the empty string, so rows with an empty note expect no
        // complaint.
        EXPECT_EQ(c.metered.flips_note.value_or(""), c.note);
    }
}

}  // namespace
}  // namespace velk::host
