#include "host/campaigns/bench.h"

#include <cstdio>
#include <map>

#include "host/campaigns/generate.h"
#include "host/campaigns/statistics.h"
#include "host/run/flip_budget.h"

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

std::string ratio_text(const std::vector<double> &ratios) {
    return ratios.empty() ? std::string("-") : format("%.3f", median(ratios));
}

}  // namespace

std::optional<double> BenchRun::flips_per_second() const {
    if (kind != BenchRunKind::BudgetSpent || !call_seconds || *call_seconds <= 0)
        return std::nullopt;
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
    for (uint64_t number = request.seeds.first;; ++number) {
        ChallengeValue challenge = generate_challenge(seed_for_number(number, {}), request.track);
        uint64_t flips = max_flips(challenge.clauses.size(), challenge.num_variables);
        for (unsigned round = 0; round < request.rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                bool metered = (turn == 0) == (round % 2 == 0);
                IsolatedSolveRequest solve;
                solve.module_path = metered ? request.metered_module : request.unmetered_module;
                solve.fuel = request.fuel;
                solve.hyperparameters = request.hyperparameters;
                solve.timeout_seconds = request.timeout_seconds;
                solve.memory_limit = request.memory_limit;
                IsolatedOutcome outcome = run_isolated(challenge, solve);
                if (outcome.setup_failed) throw std::runtime_error(*outcome.error);
                BenchRun run;
                run.seed_number = number;
                run.round = round;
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
    struct Figures {
        std::vector<double> metered, unmetered, ratios;
    };
    std::map<uint64_t, Figures> by_seed;
    std::map<uint64_t, uint64_t> flips_of_seed;
    // The two runs of one round, paired for their ratio.
    std::map<std::pair<uint64_t, unsigned>, std::pair<std::optional<double>, std::optional<double>>>
        rounds;
    Figures all, calls, walls;
    uint64_t solved[2] = {0, 0}, failed[2] = {0, 0};
    for (const BenchRun &run : runs) {
        flips_of_seed[run.seed_number] = run.max_flips;
        std::optional<double> rate = run.flips_per_second();
        if (rate) {
            (run.metered ? by_seed[run.seed_number].metered : by_seed[run.seed_number].unmetered)
                .push_back(*rate);
            (run.metered ? all.metered : all.unmetered).push_back(*rate);
        }
        auto &pair = rounds[{run.seed_number, run.round}];
        (run.metered ? pair.first : pair.second) = rate;
        if (run.kind == BenchRunKind::Solved) ++solved[run.metered];
        if (run.kind == BenchRunKind::Failed) ++failed[run.metered];
        if (run.call_seconds)
            (run.metered ? calls.metered : calls.unmetered).push_back(*run.call_seconds);
        (run.metered ? walls.metered : walls.unmetered).push_back(run.wall_seconds);
    }
    for (const auto &[key, pair] : rounds) {
        if (!pair.first || !pair.second) continue;
        double ratio = *pair.first / *pair.second;
        by_seed[key.first].ratios.push_back(ratio);
        all.ratios.push_back(ratio);
    }

    std::string out;
    out += "track " + format_track(request.track) + ", seeds " +
           std::to_string(request.seeds.first) + ".." + std::to_string(request.seeds.last) + ", " +
           std::to_string(request.rounds) + " runs of each module per seed, alternating\n";
    out +=
        "flips/s = max_flips / entry_point call time (the solver's set-up included); "
        "ratio = metered/unmetered of the same round\n\n";
    const char *row = "%-8s %10s %18s %18s %8s\n";
    out += format(row, "seed", "max_flips", "metered flips/s", "unmetered flips/s", "ratio");
    for (const auto &[number, figures] : by_seed)
        out += format(row, std::to_string(number).c_str(),
                      std::to_string(flips_of_seed[number]).c_str(),
                      rate_text(figures.metered).c_str(), rate_text(figures.unmetered).c_str(),
                      ratio_text(figures.ratios).c_str());
    out += format(row, "median", "", rate_text(all.metered).c_str(),
                  rate_text(all.unmetered).c_str(), ratio_text(all.ratios).c_str());
    out += "\n";
    out += format("runs counted            metered %zu, unmetered %zu\n", all.metered.size(),
                  all.unmetered.size());
    if (solved[0] + solved[1] != 0)
        out += format("solved (flips unknown)  metered %llu, unmetered %llu: not counted\n",
                      (unsigned long long)solved[1], (unsigned long long)solved[0]);
    if (failed[0] + failed[1] != 0)
        out += format("failed                  metered %llu, unmetered %llu: not counted\n",
                      (unsigned long long)failed[1], (unsigned long long)failed[0]);
    out += format("median call time        metered %.4f s, unmetered %.4f s\n",
                  median(calls.metered), median(calls.unmetered));
    out += format(
        "median wall time        metered %.4f s, unmetered %.4f s (fork, load, call, exit)\n",
        median(walls.metered), median(walls.unmetered));
    return out;
}

}  // namespace velk::host
