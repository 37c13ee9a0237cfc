// Search speed in flips per second: the metered module against its
// unmetered build, on generated challenges, in alternating isolated runs.
//
// The module reports no flip count. A solve that returns with no report
// after the first has spent its whole flip budget, max_flips, which the
// host computes from the challenge's size; a solve that reports a solution
// stopped at an unknown flip count and is counted apart. The rate is
// max_flips over the wall time of the entry_point call, which includes the
// solver's own set-up (simplification, occurrence lists) but not the
// loading of the module.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/campaigns/batch_seeds.h"
#include "host/formats/track_text.h"
#include "host/run/isolated_solve.h"

namespace velk::host {

struct BenchRequest {
    Track track;
    SeedRange seeds;
    // Runs of each module per seed.
    unsigned rounds = 3;
    std::string metered_module;
    std::string unmetered_module;
    // Budget for the metered module: enough that fuel never runs out.
    int64_t fuel = int64_t{1} << 62;
    std::optional<std::string> hyperparameters;
    std::optional<double> timeout_seconds;
    // Bytes the module may hold at once in each run.
    uint64_t memory_limit = 0;
};

// How one run ended, as far as the rate is concerned.
enum class BenchRunKind {
    BudgetSpent,  // returned with one report: max_flips flips were made
    Solved,       // returned with a solution: the flip count is unknown
    Failed,       // fuel_exhausted, error, signal or timeout
};

struct BenchRun {
    uint64_t seed_number = 0;
    // Which round of the seed (from 0): a metered and an unmetered run share it.
    unsigned round = 0;
    bool metered = false;
    BenchRunKind kind = BenchRunKind::Failed;
    SolveStatus status = SolveStatus::Unknown;
    uint64_t max_flips = 0;
    // The entry_point call (absent when it did not return), and the whole
    // isolated solve: fork, module load, call, exit.
    std::optional<double> call_seconds;
    double wall_seconds = 0;

    // max_flips per call second; only for BudgetSpent runs.
    std::optional<double> flips_per_second() const;
};

// Classifies an isolated outcome for the benchmark.
BenchRunKind bench_run_kind(const IsolatedOutcome &outcome);

// Runs every seed `rounds` times with each module, one run at a time,
// alternating which module goes first from round to round so that drift in
// the machine's speed falls on both alike. `on_run` sees each run as it ends.
std::vector<BenchRun> run_bench(const BenchRequest &request,
                                const std::function<void(const BenchRun &)> &on_run = {});

// The table: per seed the median flips/s of each module and the median
// ratio metered/unmetered of the rounds where both runs counted; then the
// medians over all counted runs and the median of every such paired ratio,
// the runs counted apart, and the median call and wall times.
std::string bench_table(const BenchRequest &request, const std::vector<BenchRun> &runs);

}  // namespace velk::host
