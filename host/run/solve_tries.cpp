/*
 * Repeats an isolated solve with successive seeds, handing each attempt what the earlier ones left
 * of the shared time, CPU and fuel. Each pass checks the bounds, runs the solve, has its flips
 * counted, adds its figures to the totals and then decides from its status whether to go on.
 */
#include "host/run/solve_tries.h"

#include <algorithm>
#include <chrono>

#include "host/formats/input_error.h"
#include "host/run/isolated_solve.h"

namespace velk::host {

// Adds one with carry from the first byte: ff ff 03 becomes 00 00 04, and the loop stops at the
// first byte that does not wrap to 0.
Seed next_seed(const Seed &seed) {
    Seed next = seed;
    for (uint8_t &byte : next)
        if (++byte != 0) break;
    return next;
}

TriesRun run_tries(const SolveRequest &request, const TryBounds &bounds,
                   const InterruptGuard *interrupts, const FlipCounter &counter,
                   ChallengeSearch &search) {
    if (!bounds.count && !bounds.total_seconds && !bounds.total_fuel && !request.cpu_limit_seconds)
        throw InputError(
            "tries without a count need a bound: --timeout SECONDS, --cpu-limit SECONDS or "
            "--total-fuel N.");
    TriesRun run;
    run.flips = 0;
    // A copy, so that advancing the seed leaves the caller's challenge as it was; each attempt
    // points at it.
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
            // Counting time is given back: of 10 s with 4 s elapsed, 1 s of it counting, 10 + 1 -
            // 4 = 7 s are left.
            double left =
                *bounds.total_seconds + counting_seconds -
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (left <= 0) {
                run.end = TriesEnd::Time;
                break;
            }
            attempt.timeout_seconds = left;
        }
        // The CPU limit is the pair's, as the wall time is: a try gets what
        // the earlier ones left of it.
        if (request.cpu_limit_seconds) {
            double left = *request.cpu_limit_seconds - run.cpu_seconds;
            if (left <= 0) {
                run.end = TriesEnd::CpuTime;
                break;
            }
            attempt.cpu_limit_seconds = left;
        }
        if (bounds.total_fuel) {
            // The sum is capped at INT64_MAX before the cast, so it cannot turn negative. With a
            // budget of 100 and 130 used, left is -30 and the tries end.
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
        // Once one try's flips are unknown the total is dropped for good, as run.flips stays empty
        // from then on.
        if (run.flips && outcome.flips)
            *run.flips += *outcome.flips;
        else
            run.flips.reset();
        // Read before the outcome is moved into run.tries below.
        bool setup_failed = outcome.setup_failed;
        SolveStatus status = outcome.status;
        std::string outcome_limit = outcome.limit_met.value_or("");
        run.wall_seconds += outcome.wall_seconds;
        run.cpu_seconds += outcome.cpu_seconds.value_or(0);
        if (std::optional<uint64_t> used = outcome.fuel_used()) run.fuel_used += *used;
        run.tries.push_back({challenge.seed, std::move(outcome)});
        if (setup_failed || status != SolveStatus::Unknown) {
            if (status == SolveStatus::Satisfied) {
                run.end = TriesEnd::Satisfied;
                break;
            }
            // A timeout is put down to the CPU limit or to the shared time where one applies;
            // otherwise it stays a Failure.
            if (status != SolveStatus::FuelExhausted) {
                run.end = TriesEnd::Failure;
                if (status == SolveStatus::Timeout && outcome_limit == "cpu")
                    run.end = TriesEnd::CpuTime;
                else if (status == SolveStatus::Timeout && bounds.total_seconds)
                    run.end = TriesEnd::Time;
                break;
            }
        }
        challenge.seed = next_seed(challenge.seed);
    }
    return run;
}

}  // namespace velk::host
