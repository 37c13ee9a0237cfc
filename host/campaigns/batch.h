// Solving many generated challenges, one isolated solve per seed, several
// at once.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <vector>

#include "host/campaigns/batch_seeds.h"
#include "host/formats/challenge_value.h"
#include "host/formats/track_text.h"
#include "host/run/isolated_solve.h"

namespace velk::host {

struct BatchRequest {
    Track track;
    SeedRange range;
    Shard shard;
    std::vector<uint8_t> seed_prefix;
    // Solves running at once, at least 1.
    unsigned jobs = 1;
    IsolatedSolveRequest solve;
};

// The result line of one seed: seed_number, seed (hex), status, fuel_used,
// wall_seconds, runtime_signature, the three memory figures, num_reports,
// and error, signature or signal where they apply. Absent figures are null.
nlohmann::ordered_json seed_result_json(uint64_t seed_number, const Seed &seed,
                                        const IsolatedOutcome &outcome);

struct BatchProgress {
    uint64_t done = 0;
    uint64_t total = 0;
    uint64_t satisfied = 0;
    double elapsed_seconds = 0;
};

struct BatchCallbacks {
    // Each seed's result, in the order the seeds finish.
    std::function<void(uint64_t seed_number, const Seed &seed, const IsolatedOutcome &outcome)>
        on_result;
    // Called after each result and about once a second, when set.
    std::function<void(const BatchProgress &progress)> on_progress;
};

struct BatchRun {
    uint64_t planned = 0;
    // Solves that ran at once: the request's, or fewer when the system
    // refused more processes or descriptors.
    unsigned jobs = 0;
    bool interrupted = false;
    double total_seconds = 0;
};

// Solves every seed of the request's shard, keeping `jobs` solves running.
// SIGINT or SIGTERM during the run kills the running solves (their seeds
// are not reported) and returns what finished, with `interrupted` set.
// Throws std::invalid_argument when a challenge cannot be generated and
// std::runtime_error when a solve cannot start (the module fails to load),
// after ending the other solves.
BatchRun run_batch(const BatchRequest &request, const BatchCallbacks &callbacks);

// The number of processors this process may run on.
unsigned available_processors();

}  // namespace velk::host
