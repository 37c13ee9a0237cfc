// Search speed, set-up time and fuel per flip of two modules side by side:
// the metered module against its unmetered build, or against another module
// (another build, an earlier commit), in alternating isolated runs on the
// same challenges.
//
// The module reports no flip count. A solve of a solver velk knows
// (known_solver.h) that returns with no report after the first has spent
// its whole flip budget, max_flips, which the host computes from the
// challenge's size; a solve that reports a solution stopped at an unknown
// flip count and is counted apart. The entry_point call is split by the
// allocation entry points' large-request clock (host/run/allocator.h) at
// the size the solver's allocations call for: the set-up runs from the
// call's start to its last allocation of that size, the search from there
// to its first release of that size. The search rate is max_flips over the
// search time. A module velk knows nothing of has the boundary's figures
// only: fuel, call and wall times, memory figures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/campaigns/batch_seeds.h"
#include "host/formats/challenge_value.h"
#include "host/formats/track_text.h"
#include "host/run/isolated_solve.h"
#include "host/run/known_solver.h"
#include "host/run/module_copy.h"

namespace velk::host {

// One challenge of the bench and what the table calls it.
struct BenchChallenge {
    std::string name;
    ChallengeValue challenge;
};

struct BenchRequest {
    // What the table's heading says the challenges are.
    std::string challenges_description;
    std::vector<BenchChallenge> challenges;
    // Runs of each module per challenge.
    unsigned rounds = 3;
    // How each run solves (defaults applied): its module_path is the module
    // measured (A).
    SolveRequest run;
    // The module A is measured against (B), and its bytes as read once
    // before the runs (module_copy.h; A's are run.module_copy); the names
    // of both in the table.
    std::string module_b;
    std::shared_ptr<const ModuleCopy> module_b_copy;
    // The solvers of A and B, when velk knows them (known_solver.h): only
    // a known solver's runs have a flip budget and a set-up clock, and so a
    // rate.
    const KnownSolver *solver_a = nullptr;
    const KnownSolver *solver_b = nullptr;
    std::string name_a = "metered", name_b = "unmetered";
    // B is a module of its own rather than A's unmetered build: the two
    // must then agree on the memory figures too, not only on the reports.
    bool against = false;
};

// How one run ended, as far as the rate is concerned.
enum class BenchRunKind {
    BudgetSpent,  // returned with one report: max_flips flips were made
    Solved,       // returned with a solution: the flip count is unknown
    Failed,       // fuel_exhausted, error, signal or timeout
};

struct BenchRun {
    size_t challenge = 0;
    // Which round of the challenge (from 0): an A run and a B run share it.
    unsigned round = 0;
    // 0 for A, 1 for B.
    int side = 0;
    BenchRunKind kind = BenchRunKind::Failed;
    SolveStatus status = SolveStatus::Unknown;
    // The flip budget of the side's solver, when velk knows it.
    std::optional<uint64_t> max_flips;
    // The entry_point call and its two phases (absent when it did not
    // return or the clock saw no large request), and the whole isolated
    // solve: fork, module load, call, exit.
    std::optional<double> call_seconds;
    std::optional<double> setup_seconds;
    std::optional<double> search_seconds;
    double wall_seconds = 0;
    // Fuel charged by the call; absent for a module that charges none.
    std::optional<uint64_t> fuel_used;
    std::vector<std::vector<uint8_t>> reports;
    std::optional<MeteringFigures> after;

    // max_flips per search second; only for BudgetSpent runs.
    std::optional<double> flips_per_second() const;
    // Fuel per flip; only for BudgetSpent runs of a metered module.
    std::optional<double> fuel_per_flip() const;
};

// Classifies an isolated outcome for the benchmark.
BenchRunKind bench_run_kind(const IsolatedOutcome &outcome);

// Runs every challenge `rounds` times with each module, one run at a time,
// alternating which module goes first from round to round so that drift in
// the machine's speed falls on both alike. `on_run` sees each run as it ends.
// With `interrupts`, a SIGINT or SIGTERM ends the running solve and returns
// the rounds that both modules finished.
std::vector<BenchRun> run_bench(const BenchRequest &request,
                                const std::function<void(const BenchRun &)> &on_run = {},
                                const InterruptGuard *interrupts = nullptr);

// Where the two runs of a round differ in their reports (or, against
// another module, in their memory figures): one line each, empty when they
// all agree.
std::vector<std::string> bench_disagreements(const BenchRequest &request,
                                             const std::vector<BenchRun> &runs);

// The figures of one side (A or B), or of the pairs of a round, over some
// runs: what each median of the table is taken over.
// The first three are the figures of a known solver (max_flips and the
// set-up clock); the rest are the boundary's, which every module has: the
// fuel a returned call charged (none for an unmetered module), that fuel
// over the call's time, the call's and the run's times, and the memory
// figures after the call (__max_memory_usage and __total_memory_usage).
struct BenchColumn {
    std::vector<double> rates, setups, fuel_per_flip;
    std::vector<double> fuel, fuel_rates, calls, walls, max_memory, total_memory;
};
struct BenchPairs {
    std::vector<double> rate_ratios, setup_ratios;
    std::vector<double> fuel_ratios, fuel_rate_ratios, call_ratios;
};

// What the table shows, computed from the runs.
struct BenchFigures {
    struct Challenge {
        size_t index = 0;
        std::optional<uint64_t> max_flips;
        BenchColumn sides[2];
        BenchPairs pairs;
    };
    // In the order of the request's challenges, those that ran.
    std::vector<Challenge> challenges;
    BenchColumn all[2];
    BenchPairs all_pairs;
    // Per side: runs whose rate counts, runs that solved (flips unknown),
    // runs that failed.
    uint64_t counted[2] = {0, 0}, solved[2] = {0, 0}, failed[2] = {0, 0};
};

BenchFigures bench_figures(const std::vector<BenchRun> &runs);

// The tables: the boundary's figures of any module, per challenge the
// median fuel, fuel per second and call time of each module with the
// median of the per-round ratios A/B, and the memory figures; then, when
// either module is a solver velk knows, that solver's own: the search rate
// and set-up time of each and their ratios, and fuel per flip; then the
// runs counted apart, and the median call and wall times.
std::string bench_table(const BenchRequest &request, const std::vector<BenchRun> &runs);

}  // namespace velk::host
