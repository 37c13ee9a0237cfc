/*
 * Runs two modules in alternation on the same challenges and reports their speed, fuel and memory
 * side by side. run_bench produces a flat list of BenchRun records; bench_figures sorts them into
 * columns per challenge and side, and pairs the two runs of a round for their ratios. bench_table
 * formats those figures and appends what bench_disagreements finds. A run refers to its challenge
 * by index, so the table functions need the same request that run_bench was given.
 */
#include "host/campaigns/bench.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "host/campaigns/statistics.h"
#include "host/formats/printf_text.h"
#include "host/run/solve_defaults.h"

namespace velk::host {

namespace {

// A column without samples shows "-", and median is not called on it. The pattern must take
// exactly one double.
std::string median_text(const std::vector<double> &values, const char *pattern) {
    return values.empty() ? std::string("-") : printf_text(pattern, median(values));
}

// The solver whose figures a run of `side` has.
const KnownSolver *solver_of(const BenchRequest &request, int side) {
    return side == 0 ? request.solver_a : request.solver_b;
}

// Whose figures max_flips and the set-up clock are.
std::string solver_text(const BenchRequest &request) {
    auto name = [](const KnownSolver *solver) {
        return solver != nullptr ? std::string(solver->name()) : std::string("unknown to velk");
    };
    std::string out = "solver    A " + name(request.solver_a) + ", B " + name(request.solver_b);
    // Tests the same condition by which bench_table leaves out the solver's table, so this text
    // stands in for the missing figures.
    if (request.solver_a == nullptr && request.solver_b == nullptr)
        return out +
               ": neither has a flip budget or set-up clock velk knows, so no flips/s, set-up "
               "or fuel/flip; the boundary's figures above are every module's\n";
    return out + ": max_flips and the set-up clock are the solver's own\n";
}

}  // namespace

// The whole budget counts as made just for a run that spent it, so other kinds have no rate. A
// search time of zero gives none either, which keeps the division finite: 1,000,000 flips in 0.5 s
// are 2,000,000 flips/s.
std::optional<double> BenchRun::flips_per_second() const {
    if (kind != BenchRunKind::BudgetSpent || !max_flips || !search_seconds || *search_seconds <= 0)
        return std::nullopt;
    return static_cast<double>(*max_flips) / *search_seconds;
}

// Zero fuel is treated like absent fuel, so such a run adds no sample instead of a 0 that would
// pull the median down. 5,000,000 fuel over 1,000,000 flips gives 5.
std::optional<double> BenchRun::fuel_per_flip() const {
    if (kind != BenchRunKind::BudgetSpent || !max_flips || !fuel_used || *fuel_used == 0)
        return std::nullopt;
    return static_cast<double>(*fuel_used) / static_cast<double>(*max_flips);
}

// A call counts as returned when it has a time and no error. Among returned calls the number of
// reports decides: a single one means the budget ran out, while three, say, mean Solved.
BenchRunKind bench_run_kind(const IsolatedOutcome &outcome) {
    bool returned = outcome.call_seconds.has_value() && !outcome.error;
    if (!returned) return BenchRunKind::Failed;
    return outcome.reports.size() == 1 ? BenchRunKind::BudgetSpent : BenchRunKind::Solved;
}

std::vector<BenchRun> run_bench(const BenchRequest &request,
                                const std::function<void(const BenchRun &)> &on_run,
                                const InterruptGuard *interrupts) {
    std::vector<BenchRun> runs;
    for (size_t index = 0; index < request.challenges.size(); ++index) {
        const ChallengeValue &challenge = request.challenges[index].challenge;
        for (unsigned round = 0; round < request.rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                // Even rounds run A first and odd rounds B, so three rounds run as A B, B A, A B.
                int side = (turn == 0) == (round % 2 == 0) ? 0 : 1;
                const KnownSolver *solver = solver_of(request, side);
                // A fresh copy for each run, so that B's module path and bytes set below don't
                // carry over into A's next run. All other settings are shared by both sides.
                SolveRequest solve = request.run;
                solve.challenge = &challenge;
                if (side == 1) {
                    solve.module_path = request.module_b;
                    solve.module_copy = request.module_b_copy;
                }
                // The size that marks the phases depends on the clause count, so it is set anew
                // for each challenge; without a known solver the request's own value stays.
                if (solver)
                    solve.phase_request_bytes =
                        solver->phase_request_bytes(challenge.clauses.size());
                IsolatedOutcome outcome = run_isolated(solve, interrupts);
                // The guard is asked as well as the outcome, so a signal that arrives while a
                // solve ends normally also stops the bench, and that solve is dropped.
                if (outcome.status == SolveStatus::Interrupted ||
                    (interrupts != nullptr && interrupts->interrupted())) {
                    // A round is a pair of runs: half of one compares nothing.
                    if (turn == 1) runs.pop_back();
                    return runs;
                }
                // A set-up failure ends the whole bench with an exception, and the runs gathered
                // so far are not returned. This comes after the interrupt test, so an interrupted
                // bench still hands back its finished rounds.
                if (outcome.setup_failed) throw ModuleError(*outcome.error);
                BenchRun run;
                run.challenge = index;
                run.round = round;
                run.side = side;
                // Must come before the reports are moved out of the outcome below, because the
                // classification counts them.
                run.kind = bench_run_kind(outcome);
                run.status = outcome.status;
                if (solver)
                    run.max_flips =
                        solver->max_flips(challenge.clauses.size(), challenge.num_variables);
                run.call_seconds = outcome.call_seconds;
                run.setup_seconds = outcome.setup_seconds;
                run.search_seconds = outcome.search_seconds;
                run.wall_seconds = outcome.wall_seconds;
                run.fuel_used = outcome.fuel_used();
                run.reports = std::move(outcome.reports);
                run.after = outcome.after;
                runs.push_back(std::move(run));
                // The reference handed to on_run points into the vector, and a later push_back may
                // reallocate it, so a callback that wants to keep the run has to copy it.
                if (on_run) on_run(runs.back());
            }
        }
    }
    return runs;
}

std::vector<std::string> bench_disagreements(const BenchRequest &request,
                                             const std::vector<BenchRun> &runs) {
    // Holds pointers into the caller's vector, which stays unchanged for the length of this
    // function.
    std::map<std::pair<size_t, unsigned>, const BenchRun *> first_of_round;
    std::vector<std::string> lines;
    for (const BenchRun &run : runs) {
        // The first run of a round is just stored; the second finds it and is compared with it.
        // The key leaves out the side, so it doesn't matter which module went first, and a run
        // without a partner yields no line.
        auto [entry, inserted] = first_of_round.try_emplace({run.challenge, run.round}, &run);
        if (inserted) continue;
        const BenchRun &other = *entry->second;
        // Rounds are stored from 0 and shown from 1.
        std::string where = request.challenges[run.challenge].name + ", round " +
                            std::to_string(run.round + 1) + ": ";
        // Compares the number of reports, their order and their bytes.
        if (run.reports != other.reports) lines.push_back(where + "the reports differ");
        // Memory figures are compared just when B is a module of its own and both runs have them.
        // A difference in one or more of the three yields a single line.
        if (!request.against || !run.after || !other.after) continue;
        if (run.after->total_memory_usage != other.after->total_memory_usage ||
            run.after->curr_memory_usage != other.after->curr_memory_usage ||
            run.after->max_memory_usage != other.after->max_memory_usage)
            lines.push_back(where + "the memory figures differ");
    }
    return lines;
}

// Works in two passes: the first files each run's figures under its challenge and side, the second
// matches A's and B's runs of the same round to form ratios. Ratios are taken within a round,
// whose two runs follow each other, and the tables then show the median of these ratios, which
// need not equal the ratio of the two medians.
BenchFigures bench_figures(const std::vector<BenchRun> &runs) {
    BenchFigures figures;
    // Ordered by challenge index, which gives the result its promised order. References to a map's
    // elements also stay valid while others are inserted.
    std::map<size_t, BenchFigures::Challenge> by_challenge;
    // The two runs of one round, paired for their ratios.
    std::map<std::pair<size_t, unsigned>, const BenchRun *> rounds[2];
    for (const BenchRun &run : runs) {
        BenchFigures::Challenge &challenge = by_challenge[run.challenge];
        challenge.index = run.challenge;
        // A run of a side whose solver is unknown leaves the value alone, so the other side's
        // budget still shows.
        if (run.max_flips) challenge.max_flips = run.max_flips;
        BenchColumn &column = challenge.sides[run.side];
        // Each sample goes into the challenge's column and into this pooled one. The table's
        // "median" row is thus taken over the runs of all challenges together, not over the
        // medians of the rows above it.
        BenchColumn &all = figures.all[run.side];
        if (std::optional<double> rate = run.flips_per_second()) {
            column.rates.push_back(*rate);
            all.rates.push_back(*rate);
            ++figures.counted[run.side];
        }
        // Set-up times are taken from the runs that spent their budget; a solved run's set-up is
        // left out even when the clock saw it.
        if (run.kind == BenchRunKind::BudgetSpent && run.setup_seconds) {
            column.setups.push_back(*run.setup_seconds);
            all.setups.push_back(*run.setup_seconds);
        }
        if (std::optional<double> fuel = run.fuel_per_flip()) {
            column.fuel_per_flip.push_back(*fuel);
            all.fuel_per_flip.push_back(*fuel);
        }
        // The boundary's figures, of every call that returned.
        if (run.kind != BenchRunKind::Failed && run.call_seconds) {
            for (BenchColumn *into : {&column, &all}) {
                into->calls.push_back(*run.call_seconds);
                // Absent or zero fuel adds no sample, so a module that charges none ends up with
                // "-" in the fuel columns.
                if (run.fuel_used && *run.fuel_used > 0) {
                    into->fuel.push_back(static_cast<double>(*run.fuel_used));
                    // A call time of zero would make the division infinite; the fuel itself still
                    // counts.
                    if (*run.call_seconds > 0)
                        into->fuel_rates.push_back(static_cast<double>(*run.fuel_used) /
                                                   *run.call_seconds);
                }
                if (run.after) {
                    into->max_memory.push_back(static_cast<double>(run.after->max_memory_usage));
                    into->total_memory.push_back(
                        static_cast<double>(run.after->total_memory_usage));
                }
            }
        }
        // Wall times are taken from every run, failed ones included, whereas the call times above
        // leave failed runs out. The two medians can therefore rest on different sets of runs.
        column.walls.push_back(run.wall_seconds);
        all.walls.push_back(run.wall_seconds);
        if (run.kind == BenchRunKind::Solved) ++figures.solved[run.side];
        if (run.kind == BenchRunKind::Failed) ++figures.failed[run.side];
        rounds[run.side][{run.challenge, run.round}] = &run;
    }
    for (const auto &[key, a] : rounds[0]) {
        auto found = rounds[1].find(key);
        // A round that has just A's run forms no pair; one that has just B's isn't reached by this
        // loop.
        if (found == rounds[1].end()) continue;
        const BenchRun &b = *found->second;
        BenchPairs &pairs = by_challenge[key.first].pairs;
        // Above 1 means that A is faster: 3,000,000 against 2,000,000 flips/s gives 1.5. For fuel,
        // call time and set-up the sense is reversed, and above 1 means that A used more.
        if (a->flips_per_second() && b.flips_per_second()) {
            double ratio = *a->flips_per_second() / *b.flips_per_second();
            pairs.rate_ratios.push_back(ratio);
            figures.all_pairs.rate_ratios.push_back(ratio);
        }
        if (a->kind != BenchRunKind::Failed && b.kind != BenchRunKind::Failed) {
            // The pointer to member names one ratio list, and the same list is filled in the
            // challenge's pairs and in the pooled ones.
            auto add = [&](std::vector<double> BenchPairs::*ratios, double from, double to) {
                // Absent figures arrive here as 0 through value_or, so a pair with one side
                // missing is dropped instead of giving a ratio of 0 or a division by zero.
                if (from <= 0 || to <= 0) return;
                (pairs.*ratios).push_back(from / to);
                (figures.all_pairs.*ratios).push_back(from / to);
            };
            double fuel_a = static_cast<double>(a->fuel_used.value_or(0));
            double fuel_b = static_cast<double>(b.fuel_used.value_or(0));
            double call_a = a->call_seconds.value_or(0), call_b = b.call_seconds.value_or(0);
            add(&BenchPairs::fuel_ratios, fuel_a, fuel_b);
            add(&BenchPairs::call_ratios, call_a, call_b);
            // Both call times are divisors here and are checked before the quotients are formed; a
            // fuel of 0 gives a quotient of 0, which add then drops.
            if (call_a > 0 && call_b > 0)
                add(&BenchPairs::fuel_rate_ratios, fuel_a / call_a, fuel_b / call_b);
        }
        // Just the divisor has to be above zero, so a set-up of 0 s on A's side is kept as a ratio
        // of 0.
        if (a->kind == BenchRunKind::BudgetSpent && b.kind == BenchRunKind::BudgetSpent &&
            a->setup_seconds && b.setup_seconds && *b.setup_seconds > 0) {
            double ratio = *a->setup_seconds / *b.setup_seconds;
            pairs.setup_ratios.push_back(ratio);
            figures.all_pairs.setup_ratios.push_back(ratio);
        }
    }
    // The values are moved out of the map, which is not read again.
    for (auto &[index, challenge] : by_challenge)
        figures.challenges.push_back(std::move(challenge));
    return figures;
}

namespace {

// The table of a known solver's figures.
std::string solver_table(const BenchRequest &request, const BenchFigures &figures) {
    std::string out;
    out +=
        "flips/s = max_flips / search time; set-up = from the call's start to the module's last "
        "allocation of 4 bytes per clause or more, search = from there to its first release of "
        "that size; ratio = A/B of the same round\n\n";
    // Every column is a string, so one pattern serves the heading, the numbers formatted
    // beforehand and the "-" of an empty column, and they stay aligned.
    const char *row = "%-22s %10s %11s %11s %7s %10s %10s %7s %9s %9s\n";
    out += printf_text(row, "challenge", "max_flips", "A flips/s", "B flips/s", "ratio", "A set-up",
                       "B set-up", "ratio", "A fuel/fl", "B fuel/fl");
    auto line = [&](const std::string &name, const std::string &flips, const BenchColumn &a,
                    const BenchColumn &b, const BenchPairs &pairs) {
        out += printf_text(
            row, name.c_str(), flips.c_str(), median_text(a.rates, "%.4g").c_str(),
            median_text(b.rates, "%.4g").c_str(), median_text(pairs.rate_ratios, "%.3f").c_str(),
            median_text(a.setups, "%.4f s").c_str(), median_text(b.setups, "%.4f s").c_str(),
            median_text(pairs.setup_ratios, "%.3f").c_str(),
            median_text(a.fuel_per_flip, "%.1f").c_str(),
            median_text(b.fuel_per_flip, "%.1f").c_str());
    };
    for (const BenchFigures::Challenge &challenge : figures.challenges)
        line(request.challenges[challenge.index].name,
             challenge.max_flips ? std::to_string(*challenge.max_flips) : std::string("-"),
             challenge.sides[0], challenge.sides[1], challenge.pairs);
    // The flips cell is blank because the budget depends on the challenge's size and has no common
    // value.
    line("median", "", figures.all[0], figures.all[1], figures.all_pairs);
    return out;
}

// The tables of the boundary's figures, which every module has.
std::string boundary_tables(const BenchRequest &request, const BenchFigures &figures) {
    std::string out =
        "\nfuel = what a call charged (none unmetered); fuel/s = fuel over the call's time; call = "
        "the entry_point call; ratio = A/B of the same round\n\n";
    const char *row = "%-22s %12s %12s %7s %10s %10s %7s %10s %10s %7s\n";
    out += printf_text(row, "challenge", "A fuel", "B fuel", "ratio", "A fuel/s", "B fuel/s",
                       "ratio", "A call", "B call", "ratio");
    auto line = [&](const std::string &name, const BenchColumn &a, const BenchColumn &b,
                    const BenchPairs &pairs) {
        // The # flag keeps trailing zeros, so a call of half a second prints as "0.5000 s" and the
        // times show the same number of digits.
        out += printf_text(
            row, name.c_str(), median_text(a.fuel, "%.0f").c_str(),
            median_text(b.fuel, "%.0f").c_str(), median_text(pairs.fuel_ratios, "%.4g").c_str(),
            median_text(a.fuel_rates, "%.4g").c_str(), median_text(b.fuel_rates, "%.4g").c_str(),
            median_text(pairs.fuel_rate_ratios, "%.4g").c_str(),
            median_text(a.calls, "%#.4g s").c_str(), median_text(b.calls, "%#.4g s").c_str(),
            median_text(pairs.call_ratios, "%.4g").c_str());
    };
    for (const BenchFigures::Challenge &challenge : figures.challenges)
        line(request.challenges[challenge.index].name, challenge.sides[0], challenge.sides[1],
             challenge.pairs);
    line("median", figures.all[0], figures.all[1], figures.all_pairs);
    out +=
        "\nmemory = the figures after the call: max = __max_memory_usage (most bytes held at "
        "once), total = __total_memory_usage (bytes ever obtained)\n\n";
    const char *memory_row = "%-22s %12s %12s %12s %12s\n";
    out += printf_text(memory_row, "challenge", "A max", "B max", "A total", "B total");
    // Memory has neither ratios nor a pooled row; each cell is the median over the challenge's
    // returned runs that carry figures.
    for (const BenchFigures::Challenge &challenge : figures.challenges) {
        const BenchColumn &a = challenge.sides[0], &b = challenge.sides[1];
        out += printf_text(memory_row, request.challenges[challenge.index].name.c_str(),
                           median_text(a.max_memory, "%.0f").c_str(),
                           median_text(b.max_memory, "%.0f").c_str(),
                           median_text(a.total_memory, "%.0f").c_str(),
                           median_text(b.total_memory, "%.0f").c_str());
    }
    out += "\n";
    return out;
}

}  // namespace

std::string bench_table(const BenchRequest &request, const std::vector<BenchRun> &runs) {
    BenchFigures figures = bench_figures(runs);
    std::string out;
    out += printf_text("A %-9s %s\nB %-9s %s\n", request.name_a.c_str(),
                       request.run.module_path.c_str(), request.name_b.c_str(),
                       request.module_b.c_str());
    out += request.challenges_description + ", " + std::to_string(request.rounds) +
           " runs of each module per challenge, alternating\n";
    out += boundary_tables(request, figures);
    out += solver_text(request);
    // One known solver is enough for this table; a side velk doesn't know has "-" for its rate and
    // its fuel per flip.
    if (request.solver_a != nullptr || request.solver_b != nullptr)
        out += solver_table(request, figures);
    out += "\n";
    out +=
        printf_text("runs counted            A %llu, B %llu\n",
                    (unsigned long long)figures.counted[0], (unsigned long long)figures.counted[1]);
    // "Not counted" refers to the rate: solved runs still add to the fuel, call time and memory
    // medians. The line is left out when neither side solved anything.
    if (figures.solved[0] + figures.solved[1] != 0)
        out += printf_text("solved (flips unknown)  A %llu, B %llu: not counted\n",
                           (unsigned long long)figures.solved[0],
                           (unsigned long long)figures.solved[1]);
    if (figures.failed[0] + figures.failed[1] != 0)
        out += printf_text("failed                  A %llu, B %llu: not counted\n",
                           (unsigned long long)figures.failed[0],
                           (unsigned long long)figures.failed[1]);
    out += printf_text("median call time        A %.4f s, B %.4f s\n", median(figures.all[0].calls),
                       median(figures.all[1].calls));
    out += printf_text("median wall time        A %.4f s, B %.4f s (fork, load, call, exit)\n",
                       median(figures.all[0].walls), median(figures.all[1].walls));
    std::vector<std::string> disagreements = bench_disagreements(request, runs);
    // Agreement is stated outright, and memory is mentioned just when it was compared, that is,
    // with a B of its own.
    if (disagreements.empty())
        out += request.against ? "reports and memory figures agree in every round\n"
                               : "reports agree in every round\n";
    for (const std::string &disagreement : disagreements) out += "DISAGREE " + disagreement + "\n";
    return out;
}

}  // namespace velk::host
