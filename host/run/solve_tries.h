// Restarts: one challenge solved again and again, each try with the next
// seed (s, s + 1, ... as 256-bit little-endian numbers, so that seed number
// i is followed by i + 1), until a try is satisfied: local search's tries
// (MAX-TRIES), around the flip budget of each. Each try is an isolated
// solve of its own; the bounds are a number of tries, a wall time for all
// tries together, and a fuel budget for all tries together.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/run/flip_count.h"
#include "host/run/solve_outcome.h"
#include "host/run/solve_request.h"
#include "host/supervise/interrupt_signals.h"

namespace velk::host {

struct TryBounds {
    // Tries at most; absent for no count (then a time or fuel bound must
    // end them).
    std::optional<uint64_t> count;
    // Wall time of all tries together: each try gets what is left.
    std::optional<double> total_seconds;
    // Fuel of all tries together: each try's budget is the request's, or
    // what is left when that is less. The metering commits the search's fuel
    // only when it returns, so a try may overspend it; no try starts after.
    std::optional<int64_t> total_fuel;
};

// Why the tries stopped.
enum class TriesEnd {
    Satisfied,  // a try was satisfied
    Count,      // the number of tries was reached
    Time,       // the time of all tries ran out
    CpuTime,    // the CPU time of all tries ran out
    Fuel,       // the fuel of all tries ran out
    Failure,    // a try ended otherwise than unknown or fuel exhausted
};

struct TryResult {
    Seed seed{};
    IsolatedOutcome outcome;
};

struct TriesRun {
    std::vector<TryResult> tries;
    TriesEnd end = TriesEnd::Count;
    // The sums over the tries; fuel and CPU time of the tries that know them.
    double wall_seconds = 0;
    double cpu_seconds = 0;
    uint64_t fuel_used = 0;
    // The flips of all tries together; absent when a try's are not known.
    std::optional<uint64_t> flips;
};

// The seed after `seed`: one more, as a 256-bit little-endian number
// (wrapping around after all 0xff).
Seed next_seed(const Seed &seed);

// Runs tries of `request` (its challenge's seed first, the challenge kept
// otherwise) until one is satisfied or a bound is reached. A try that ends
// unknown, or with its own fuel exhausted, is followed by the next; any
// other ending (an error, a crash, the time limit, an interrupt) ends the
// tries with it. Throws InputError when no bound is given; the module's
// failure to load is the first try's outcome (setup_failed), as for a
// single solve. Each try's flips are counted by `counter` (flip_count.h),
// `search` learning what a set-up-only run tells once for all tries; the
// counting runs' time is not the tries'.
TriesRun run_tries(const SolveRequest &request, const TryBounds &bounds,
                   const InterruptGuard *interrupts, const FlipCounter &counter,
                   ChallengeSearch &search);

}  // namespace velk::host
