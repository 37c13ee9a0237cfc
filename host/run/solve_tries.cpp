#include "host/run/solve_tries.h"

#include <algorithm>
#include <chrono>

#include "host/formats/input_error.h"
#include "host/run/isolated_solve.h"

namespace velk::host {

Seed next_seed(const Seed &seed) {
    Seed next = seed;
    for (uint8_t &byte : next)
        if (++byte != 0) break;
    return next;
}

TriesRun run_tries(const SolveRequest &request, const TryBounds &bounds,
                   const InterruptGuard *interrupts, const FlipCounter &counter,
                   ChallengeSearch &search) {
    if (!bounds.count && !bounds.total_seconds && !bounds.total_fuel)
        throw InputError(
            "tries without a count need a bound: --timeout SECONDS or --total-fuel N.");
    TriesRun run;
    run.flips = 0;
    ChallengeValue challenge = *request.challenge;
    auto start = std::chrono::steady_clock::now();
    // The counting runs' wall time, which the tries' time leaves out.
    double counting_seconds = 0;
    while (true) {
        if (bounds.count && run.tries.size() >= *bounds.count) {
            run.end = TriesEnd::Count;
            break;
        }
        SolveRequest attempt = request;
        attempt.challenge = &challenge;
        if (bounds.total_seconds) {
            double left =
                *bounds.total_seconds + counting_seconds -
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (left <= 0) {
                run.end = TriesEnd::Time;
                break;
            }
            attempt.timeout_seconds = left;
        }
        if (bounds.total_fuel) {
            int64_t left = *bounds.total_fuel - static_cast<int64_t>(std::min<uint64_t>(
                                                    run.fuel_used, uint64_t(INT64_MAX)));
            if (left <= 0) {
                run.end = TriesEnd::Fuel;
                break;
            }
            attempt.fuel = attempt.fuel ? std::min(*attempt.fuel, left) : left;
        }
        IsolatedOutcome outcome = run_isolated(attempt, interrupts);
        auto counting_start = std::chrono::steady_clock::now();
        counter.count(outcome, attempt, search, interrupts);
        counting_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - counting_start)
                .count();
        if (run.flips && outcome.flips)
            *run.flips += *outcome.flips;
        else
            run.flips.reset();
        bool setup_failed = outcome.setup_failed;
        SolveStatus status = outcome.status;
        run.wall_seconds += outcome.wall_seconds;
        run.cpu_seconds += outcome.cpu_seconds.value_or(0);
        if (std::optional<uint64_t> used = outcome.fuel_used()) run.fuel_used += *used;
        run.tries.push_back({challenge.seed, std::move(outcome)});
        if (setup_failed || status != SolveStatus::Unknown) {
            if (status == SolveStatus::Satisfied) {
                run.end = TriesEnd::Satisfied;
                break;
            }
            if (status != SolveStatus::FuelExhausted) {
                run.end = status == SolveStatus::Timeout && bounds.total_seconds
                              ? TriesEnd::Time
                              : TriesEnd::Failure;
                break;
            }
        }
        challenge.seed = next_seed(challenge.seed);
    }
    return run;
}

}  // namespace velk::host
