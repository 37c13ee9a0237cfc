// Flips per second of the search, metered module against unmetered module.
//
// Each instance is generated from a fixed seed and solved by both modules in
// turn, alternating which goes first, so that both see the same machine
// load; the medians of the solve times and their ratio are printed. The
// flip count of a solve comes from the same solver built unmetered into this
// program, whose stages are run here one by one: it makes exactly the flips
// the modules make, since every run of a challenge is identical.
//
// A solve that ends in a report made fewer flips than its budget, so the
// set-up is a larger share of it; such solves are short, and are repeated
// more often to make up for it. The set-up column is the host-side build's
// time for simplification and occurrence lists, for scale.
//
// Usage: velk_search_bench [repetitions [variables]]   (default 5, every instance)
#include <velk/boundary.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

#include "challenges/satisfiability/challenge.h"
#include "host/campaigns/generate.h"
#include "host/formats/challenge_value.h"
#include "host/run/module.h"
#include "host/run/solve.h"
#include "satisfiability/sat_maximize/search.h"
#include "satisfiability/sat_maximize/search_parameters.h"
#include "satisfiability/sat_maximize/search_state.h"
#include "satisfiability/sat_maximize/simplify.h"

namespace {

namespace sm = velk_algorithms::satisfiability::sat_maximize;
using velk::host::Track;
using velk_challenges::satisfiability::Challenge;
using Clock = std::chrono::steady_clock;

constexpr int64_t kAmpleFuel = int64_t{1} << 60;

struct Instance {
    Track track;
    uint8_t seed_byte;
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

VelkErrorHandle ignore_solution(void *, const VelkSolution *) { return 0; }
constexpr VelkSaveSolutionTable kIgnoringTable = {nullptr, 0, 1, nullptr, nullptr, ignore_solution};

struct HostRun {
    sm::SearchOutcome outcome;
    double setup_seconds;
    double search_seconds;
};

// The module's phases, unmetered, counting flips.
HostRun run_on_host(const velk::host::ChallengeValue &value) {
    velk::host::BoundaryChallenge boundary(value);
    const Challenge &challenge = Challenge::from_boundary(boundary.get());
    sm::SaveSolution save{nullptr, &kIgnoringTable};
    uint64_t n = challenge.num_variables;

    Clock::time_point start = Clock::now();
    sm::Simplification simplified = sm::simplify_clauses(challenge.clauses, n);
    if (simplified.contradiction) throw std::runtime_error("generated instance is contradictory");
    sm::SearchState state =
        sm::build_search_state(std::move(simplified.working_clauses), n, simplified.fixed_true,
                               simplified.fixed_false, sm::seed_solver_rng(challenge.seed));
    sm::SearchParameters parameters = sm::search_parameters(challenge.clauses.size(), n);
    double setup_seconds = seconds_since(start);
    start = Clock::now();
    sm::SearchOutcome outcome = sm::run_search(state, parameters, save);
    return HostRun{outcome, setup_seconds, seconds_since(start)};
}

double timed_solve(velk::host::Module &module, const velk::host::ChallengeValue &challenge,
                   size_t expected_reports) {
    velk::host::SolveRequest request;
    request.challenge = &challenge;
    request.fuel = kAmpleFuel;
    Clock::time_point start = Clock::now();
    velk::host::SolveOutcome outcome = velk::host::solve(module, request);
    double seconds = seconds_since(start);
    if (outcome.error || outcome.reports.size() != expected_reports)
        throw std::runtime_error(module.path() + " did not solve as the host-side build did");
    return seconds;
}

}  // namespace

int main(int argc, char **argv) {
    int repetitions = argc > 1 ? std::atoi(argv[1]) : 5;
    if (repetitions < 1) repetitions = 1;
    velk::host::Module metered(VELK_METERED_MODULE);
    velk::host::Module unmetered(VELK_UNMETERED_MODULE);

    const Instance instances[] = {{{5000, 4267}, 1}, {{5000, 4267}, 2},   {{5000, 4000}, 1},
                                  {{5000, 4000}, 5}, {{100000, 4200}, 1}, {{100000, 4200}, 2}};

    std::printf("%-14s %4s %10s %6s %5s %9s %11s %11s %12s %13s %6s\n", "instance", "seed", "flips",
                "solved", "runs", "setup ms", "metered s", "unmetered s", "metered f/s",
                "unmetered f/s", "ratio");
    uint64_t only_variables = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0;
    for (const Instance &instance : instances) {
        if (only_variables != 0 && instance.track.num_variables != only_variables) continue;
        velk::host::Seed seed{};
        seed.fill(instance.seed_byte);
        velk::host::ChallengeValue challenge = velk::host::generate_challenge(seed, instance.track);
        HostRun host = run_on_host(challenge);
        size_t expected_reports = host.outcome.satisfied ? 2 : 1;

        // At least about a second of solving per module.
        double solve_seconds = host.setup_seconds + host.search_seconds;
        int runs = std::max(repetitions, static_cast<int>(1.0 / solve_seconds));
        runs = std::min(runs, 50 * repetitions);

        std::vector<double> metered_seconds, unmetered_seconds;
        for (int rep = 0; rep < runs; ++rep) {
            bool metered_first = rep % 2 == 0;
            for (int turn = 0; turn < 2; ++turn) {
                bool use_metered = (turn == 0) == metered_first;
                double seconds =
                    timed_solve(use_metered ? metered : unmetered, challenge, expected_reports);
                (use_metered ? metered_seconds : unmetered_seconds).push_back(seconds);
            }
        }
        double metered_median = median(metered_seconds);
        double unmetered_median = median(unmetered_seconds);
        double flips = static_cast<double>(host.outcome.flips);
        std::printf("%6llu/%-7u %4u %10llu %6s %5d %9.2f %11.4f %11.4f %12.0f %13.0f %6.3f\n",
                    static_cast<unsigned long long>(instance.track.num_variables),
                    instance.track.clause_ratio_permille, instance.seed_byte,
                    static_cast<unsigned long long>(host.outcome.flips),
                    host.outcome.satisfied ? "yes" : "no", runs, host.setup_seconds * 1e3,
                    metered_median, unmetered_median, flips / metered_median,
                    flips / unmetered_median, unmetered_median / metered_median);
        std::fflush(stdout);
    }
    return 0;
}
