#include "host/campaigns/bench.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "host/campaigns/statistics.h"
#include "host/formats/printf_text.h"
#include "host/run/flip_budget.h"
#include "host/run/solve_defaults.h"

namespace velk::host {

namespace {

std::string median_text(const std::vector<double> &values, const char *pattern) {
    return values.empty() ? std::string("-") : printf_text(pattern, median(values));
}

// The figures of one side, or of the pairs of a round, over some runs.
struct Column {
    std::vector<double> rates, setups, fuel_per_flip, calls, walls;
};

struct Pairs {
    std::vector<double> rate_ratios, setup_ratios;
};

}  // namespace

std::optional<double> BenchRun::flips_per_second() const {
    if (kind != BenchRunKind::BudgetSpent || !search_seconds || *search_seconds <= 0)
        return std::nullopt;
    return static_cast<double>(max_flips) / *search_seconds;
}

std::optional<double> BenchRun::fuel_per_flip() const {
    if (kind != BenchRunKind::BudgetSpent || !fuel_used || *fuel_used == 0) return std::nullopt;
    return static_cast<double>(*fuel_used) / static_cast<double>(max_flips);
}

BenchRunKind bench_run_kind(const IsolatedOutcome &outcome) {
    bool returned = outcome.call_seconds.has_value() && !outcome.error;
    if (!returned) return BenchRunKind::Failed;
    return outcome.reports.size() == 1 ? BenchRunKind::BudgetSpent : BenchRunKind::Solved;
}

std::vector<BenchRun> run_bench(const BenchRequest &request,
                                const std::function<void(const BenchRun &)> &on_run) {
    std::vector<BenchRun> runs;
    for (size_t index = 0; index < request.challenges.size(); ++index) {
        const ChallengeValue &challenge = request.challenges[index].challenge;
        uint64_t flips = max_flips(challenge.clauses.size(), challenge.num_variables);
        for (unsigned round = 0; round < request.rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                int side = (turn == 0) == (round % 2 == 0) ? 0 : 1;
                SolveRequest solve = request.run;
                solve.challenge = &challenge;
                if (side == 1) solve.module_path = request.module_b;
                solve.time_phases = true;
                IsolatedOutcome outcome = run_isolated(solve);
                if (outcome.setup_failed) throw ModuleError(*outcome.error);
                BenchRun run;
                run.challenge = index;
                run.round = round;
                run.side = side;
                run.kind = bench_run_kind(outcome);
                run.status = outcome.status;
                run.max_flips = flips;
                run.call_seconds = outcome.call_seconds;
                run.setup_seconds = outcome.setup_seconds;
                run.search_seconds = outcome.search_seconds;
                run.wall_seconds = outcome.wall_seconds;
                run.fuel_used = outcome.fuel_used();
                run.reports = std::move(outcome.reports);
                run.after = outcome.after;
                runs.push_back(std::move(run));
                if (on_run) on_run(runs.back());
            }
        }
    }
    return runs;
}

std::vector<std::string> bench_disagreements(const BenchRequest &request,
                                             const std::vector<BenchRun> &runs) {
    std::map<std::pair<size_t, unsigned>, const BenchRun *> first_of_round;
    std::vector<std::string> lines;
    for (const BenchRun &run : runs) {
        auto [entry, inserted] = first_of_round.try_emplace({run.challenge, run.round}, &run);
        if (inserted) continue;
        const BenchRun &other = *entry->second;
        std::string where = request.challenges[run.challenge].name + ", round " +
                            std::to_string(run.round + 1) + ": ";
        if (run.reports != other.reports) lines.push_back(where + "the reports differ");
        if (!request.against || !run.after || !other.after) continue;
        if (run.after->total_memory_usage != other.after->total_memory_usage ||
            run.after->curr_memory_usage != other.after->curr_memory_usage ||
            run.after->max_memory_usage != other.after->max_memory_usage)
            lines.push_back(where + "the memory figures differ");
    }
    return lines;
}

std::string bench_table(const BenchRequest &request, const std::vector<BenchRun> &runs) {
    std::map<size_t, Column> by_challenge[2];
    std::map<size_t, Pairs> pairs_of_challenge;
    std::map<size_t, uint64_t> flips_of_challenge;
    // The two runs of one round, paired for their ratios.
    std::map<std::pair<size_t, unsigned>, const BenchRun *> rounds[2];
    Column all[2];
    Pairs all_pairs;
    uint64_t solved[2] = {0, 0}, failed[2] = {0, 0}, counted[2] = {0, 0};
    for (const BenchRun &run : runs) {
        flips_of_challenge[run.challenge] = run.max_flips;
        Column &column = by_challenge[run.side][run.challenge];
        if (std::optional<double> rate = run.flips_per_second()) {
            column.rates.push_back(*rate);
            all[run.side].rates.push_back(*rate);
            ++counted[run.side];
        }
        if (run.kind == BenchRunKind::BudgetSpent && run.setup_seconds) {
            column.setups.push_back(*run.setup_seconds);
            all[run.side].setups.push_back(*run.setup_seconds);
        }
        if (std::optional<double> fuel = run.fuel_per_flip()) {
            column.fuel_per_flip.push_back(*fuel);
            all[run.side].fuel_per_flip.push_back(*fuel);
        }
        if (run.call_seconds) all[run.side].calls.push_back(*run.call_seconds);
        all[run.side].walls.push_back(run.wall_seconds);
        if (run.kind == BenchRunKind::Solved) ++solved[run.side];
        if (run.kind == BenchRunKind::Failed) ++failed[run.side];
        rounds[run.side][{run.challenge, run.round}] = &run;
    }
    for (const auto &[key, a] : rounds[0]) {
        auto found = rounds[1].find(key);
        if (found == rounds[1].end()) continue;
        const BenchRun &b = *found->second;
        Pairs &pairs = pairs_of_challenge[key.first];
        if (a->flips_per_second() && b.flips_per_second()) {
            double ratio = *a->flips_per_second() / *b.flips_per_second();
            pairs.rate_ratios.push_back(ratio);
            all_pairs.rate_ratios.push_back(ratio);
        }
        if (a->kind == BenchRunKind::BudgetSpent && b.kind == BenchRunKind::BudgetSpent &&
            a->setup_seconds && b.setup_seconds && *b.setup_seconds > 0) {
            double ratio = *a->setup_seconds / *b.setup_seconds;
            pairs.setup_ratios.push_back(ratio);
            all_pairs.setup_ratios.push_back(ratio);
        }
    }

    std::string out;
    out += printf_text("A %-9s %s\nB %-9s %s\n", request.name_a.c_str(),
                       request.run.module_path.c_str(), request.name_b.c_str(),
                       request.module_b.c_str());
    out += request.challenges_description + ", " + std::to_string(request.rounds) +
           " runs of each module per challenge, alternating\n";
    out +=
        "flips/s = max_flips / search time; set-up = from the call's start to the module's last "
        "allocation of 4 bytes per clause or more, search = from there to its first release of "
        "that size; ratio = A/B of the same round\n\n";
    const char *row = "%-22s %10s %11s %11s %7s %10s %10s %7s %9s %9s\n";
    out += printf_text(row, "challenge", "max_flips", "A flips/s", "B flips/s", "ratio", "A set-up",
                       "B set-up", "ratio", "A fuel/fl", "B fuel/fl");
    auto line = [&](const std::string &name, const std::string &flips, const Column &a,
                    const Column &b, const Pairs &pairs) {
        out += printf_text(
            row, name.c_str(), flips.c_str(), median_text(a.rates, "%.4g").c_str(),
            median_text(b.rates, "%.4g").c_str(), median_text(pairs.rate_ratios, "%.3f").c_str(),
            median_text(a.setups, "%.4f s").c_str(), median_text(b.setups, "%.4f s").c_str(),
            median_text(pairs.setup_ratios, "%.3f").c_str(),
            median_text(a.fuel_per_flip, "%.1f").c_str(),
            median_text(b.fuel_per_flip, "%.1f").c_str());
    };
    for (const auto &[index, flips] : flips_of_challenge)
        line(request.challenges[index].name, std::to_string(flips), by_challenge[0][index],
             by_challenge[1][index], pairs_of_challenge[index]);
    line("median", "", all[0], all[1], all_pairs);
    out += "\n";
    out += printf_text("runs counted            A %llu, B %llu\n", (unsigned long long)counted[0],
                       (unsigned long long)counted[1]);
    if (solved[0] + solved[1] != 0)
        out += printf_text("solved (flips unknown)  A %llu, B %llu: not counted\n",
                           (unsigned long long)solved[0], (unsigned long long)solved[1]);
    if (failed[0] + failed[1] != 0)
        out += printf_text("failed                  A %llu, B %llu: not counted\n",
                           (unsigned long long)failed[0], (unsigned long long)failed[1]);
    out += printf_text("median call time        A %.4f s, B %.4f s\n", median(all[0].calls),
                       median(all[1].calls));
    out += printf_text("median wall time        A %.4f s, B %.4f s (fork, load, call, exit)\n",
                       median(all[0].walls), median(all[1].walls));
    std::vector<std::string> disagreements = bench_disagreements(request, runs);
    if (disagreements.empty())
        out += request.against ? "reports and memory figures agree in every round\n"
                               : "reports agree in every round\n";
    for (const std::string &disagreement : disagreements) out += "DISAGREE " + disagreement + "\n";
    return out;
}

}  // namespace velk::host
