/*
 * Times two solver modules, metered and unmetered, on the same challenges and renders the
 * comparison as text. run_bench makes one challenge per seed, runs each module in isolation once a
 * round and classifies the outcome with bench_run_kind. bench_table then groups the runs by seed
 * and module and prints medians. Flips are not measured: a rate exists only for a run that spent
 * its whole budget, where max_flips is the number made, so solved and failed runs are counted
 * apart from the rates.
 */
#include "bench.h"

#include <cstdio>
#include <map>

#include "flip_budget.h"
#include "generate.h"
#include "statistics.h"

namespace velk::host {

namespace {

std::string format(const char *pattern, auto... values) {
    char text[200];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::string rate_text(const std::vector<double> &rates) {
    return rates.empty() ? std::string("-") : format("%.4g", median(rates));
}

// The divisor is above zero: a rate needs a positive call time, and max_flips is at least 1.
std::string ratio_text(const std::vector<double> &metered, const std::vector<double> &unmetered) {
    if (metered.empty() || unmetered.empty()) return "-";
    return format("%.3f", median(metered) / median(unmetered));
}

}  // namespace

std::optional<double> BenchRun::flips_per_second() const {
    // A solved run stopped after an unknown number of flips, so it has no rate. A budget of
    // 1000000 flips spent in 0.5 s gives 2000000.
    if (kind != BenchRunKind::BudgetSpent || !call_seconds || *call_seconds <= 0) return std::nullopt;
    return static_cast<double>(max_flips) / *call_seconds;
}

BenchRunKind bench_run_kind(const IsolatedOutcome &outcome) {
    bool returned = outcome.call_seconds.has_value() && !outcome.error;
    if (!returned) return BenchRunKind::Failed;
    return outcome.reports.size() == 1 ? BenchRunKind::BudgetSpent : BenchRunKind::Solved;
}

std::vector<BenchRun> run_bench(const BenchRequest &request,
                                const std::function<void(const BenchRun &)> &on_run) {
    std::vector<BenchRun> runs;
    // The end test sits at the bottom of the loop, so that a last seed equal to the largest u64
    // does not wrap number; first must not be above last.
    for (uint64_t number = request.seeds.first;; ++number) {
        ChallengeValue challenge = generate_challenge(seed_for_number(number, {}), request.track);
        uint64_t flips = max_flips(challenge.clauses.size(), challenge.num_variables);
        for (unsigned round = 0; round < request.rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                // Swaps the order each round, so that neither module always goes first: metered
                // then unmetered in round 0, unmetered then metered in round 1.
                bool metered = (turn == 0) == (round % 2 == 0);
                IsolatedSolveRequest solve;
                solve.module_path = metered ? request.metered_module : request.unmetered_module;
                solve.fuel = request.fuel;
                solve.hyperparameters = request.hyperparameters;
                solve.timeout_seconds = request.timeout_seconds;
                IsolatedOutcome outcome = run_isolated(challenge, solve);
                // A failed set-up ends the whole benchmark and drops the runs so far, unlike a
                // failed solve, which is recorded as a run.
                if (outcome.setup_failed) throw std::runtime_error(*outcome.error);
                BenchRun run;
                run.seed_number = number;
                run.metered = metered;
                run.kind = bench_run_kind(outcome);
                run.status = outcome.status;
                run.max_flips = flips;
                run.call_seconds = outcome.call_seconds;
                run.wall_seconds = outcome.wall_seconds;
                runs.push_back(run);
                if (on_run) on_run(run);
            }
        }
        if (number == request.seeds.last) break;
    }
    return runs;
}

std::string bench_table(const BenchRequest &request, const std::vector<BenchRun> &runs) {
    struct Rates {
        std::vector<double> metered, unmetered;
    };
    std::map<uint64_t, Rates> by_seed;
    std::map<uint64_t, uint64_t> flips_of_seed;
    Rates all, calls, walls;
    uint64_t solved[2] = {0, 0}, failed[2] = {0, 0};
    for (const BenchRun &run : runs) {
        flips_of_seed[run.seed_number] = run.max_flips;
        // The lookup makes an entry even for a seed without a rate, so its row still appears, with
        // "-" for the rates.
        Rates &seed = by_seed[run.seed_number];
        if (auto rate = run.flips_per_second()) {
            (run.metered ? seed.metered : seed.unmetered).push_back(*rate);
            (run.metered ? all.metered : all.unmetered).push_back(*rate);
        }
        // The bool serves as index: 0 is unmetered, 1 is metered.
        if (run.kind == BenchRunKind::Solved) ++solved[run.metered];
        if (run.kind == BenchRunKind::Failed) ++failed[run.metered];
        // Call times take in solved runs too, and wall times every run, so their medians can cover
        // more runs than the rates do.
        if (run.call_seconds) (run.metered ? calls.metered : calls.unmetered).push_back(*run.call_seconds);
        (run.metered ? walls.metered : walls.unmetered).push_back(run.wall_seconds);
    }

    std::string out;
    out += "track " + format_track(request.track) + ", seeds " + std::to_string(request.seeds.first) +
           ".." + std::to_string(request.seeds.last) + ", " + std::to_string(request.rounds) +
           " runs of each module per seed, alternating\n";
    out += "flips/s = max_flips / entry_point call time (the solver's set-up included)\n\n";
    out += format("%-12s %12s %16s %16s %10s\n", "seed", "max_flips", "metered flips/s",
                  "unmetered flips/s", "ratio");
    for (const auto &[number, rates] : by_seed)
        out += format("%-12llu %12llu %16s %16s %10s\n", (unsigned long long)number,
                      (unsigned long long)flips_of_seed[number], rate_text(rates.metered).c_str(),
                      rate_text(rates.unmetered).c_str(), ratio_text(rates.metered, rates.unmetered).c_str());
    // Pools the rates of all seeds; the ratio is that of the two pooled medians, not a median of
    // the seeds' ratios.
    out += format("%-12s %12s %16s %16s %10s\n", "median", "", rate_text(all.metered).c_str(),
                  rate_text(all.unmetered).c_str(), ratio_text(all.metered, all.unmetered).c_str());
    out += "\n";
    out += format("runs counted          metered %zu, unmetered %zu\n", all.metered.size(),
                  all.unmetered.size());
    if (solved[0] + solved[1] != 0)
        out += format("solved (flips unknown) metered %llu, unmetered %llu: not counted\n",
                      (unsigned long long)solved[1], (unsigned long long)solved[0]);
    if (failed[0] + failed[1] != 0)
        out += format("failed                metered %llu, unmetered %llu: not counted\n",
                      (unsigned long long)failed[1], (unsigned long long)failed[0]);
    out += format("median call time      metered %.4f s, unmetered %.4f s\n", median(calls.metered),
                  median(calls.unmetered));
    out += format("median wall time      metered %.4f s, unmetered %.4f s (fork, load, call, exit)\n",
                  median(walls.metered), median(walls.unmetered));
    return out;
}

}  // namespace velk::host
