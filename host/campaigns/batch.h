// A campaign: instances × seeds, one isolated solve per pair, several at
// once, pairs already done left out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/campaigns/batch_seeds.h"
#include "host/campaigns/instance_set.h"
#include "host/external/external_outcome.h"
#include "host/external/external_solver.h"
#include "host/external/solver_command.h"
#include "host/formats/challenge_value.h"
#include "host/formats/input_file.h"
#include "host/run/flip_count.h"
#include "host/run/isolated_solve.h"
#include "host/run/known_solver.h"

namespace velk::host {

struct BatchRequest {
    // Every instance is solved with every seed of `range`.
    std::vector<CampaignInstance> instances;
    SeedRange range;
    // Taken over the pairs in order, instance by instance, seed by seed.
    Shard shard;
    std::vector<uint8_t> seed_prefix;
    // Solves running at once, at least 1.
    unsigned jobs = 1;
    // How each pair solves (defaults applied); its challenge is the pair's.
    SolveRequest solve;
    // The module's solver, when velk knows it (solve_defaults.h): its flip
    // budget and least memory then apply.
    const KnownSolver *solver = nullptr;
    // Counts the flips of each module solve (flip_count.h); counts nothing
    // without a counting build.
    FlipCounter flip_counter{std::nullopt};
    // When set, each pair runs this external solver on the instance's file
    // in place of a module solve, under the same time and memory limits
    // (the module, fuel and hyperparameters of `solve` unused).
    std::optional<ExternalSolver> external_solver;
    // Tries per pair, at least 1: a pair that ends unknown (or a module's
    // with its fuel exhausted) is solved again with its seed
    // number plus the range's size, then plus twice that, ... (seeds that
    // no other pair's first try uses), until a try is satisfied; the
    // request's timeout bounds the pair's tries together.
    uint64_t tries = 1;
    // The most text an instance file may hold.
    uint64_t input_limit = kDefaultInputLimit;
    // The pairs already done (pair_key), left out.
    std::set<std::string> done;
};

// One (instance, seed) pair of a campaign, with what its result line says
// of the challenge solved.
struct CampaignPair {
    const CampaignInstance *instance = nullptr;
    uint64_t seed_number = 0;
    Seed seed{};
    // SHA-256 of the instance's text (decompressed), or of the DIMACS text of
    // a generated challenge, in hexadecimal.
    std::string instance_sha256;
    // The flip budget of the module's solver for the challenge, when velk
    // knows the solver.
    std::optional<uint64_t> max_flips;
    // With tries: how many ran, the seed of the last (the outcome's), and
    // the fuel the earlier ones used (the outcome's times and peak memory
    // already hold theirs).
    uint64_t tries = 1;
    Seed last_seed{};
    uint64_t earlier_fuel = 0;
    // The flips of the earlier tries together, absent when one try's are
    // not known (the outcome's flips are the last try's).
    std::optional<uint64_t> earlier_flips = 0;
    // The seed an external solver was handed on the last try.
    std::optional<uint64_t> solver_seed;
    // The instance file's reading by velk (for a module's solve, which
    // the line's wall and CPU time include, once for all tries), and the
    // entry_point calls of the tries together.
    std::optional<double> read_seconds;
    std::optional<double> call_seconds;
};

// The key of a pair: its instance's name (path or track text) and its seed,
// as result lines record them.
std::string pair_key(const std::string &instance_name, const std::string &seed_hex);

struct BatchProgress {
    uint64_t done = 0;
    uint64_t total = 0;
    uint64_t satisfied = 0;
    double elapsed_seconds = 0;
};

struct BatchCallbacks {
    // Each pair's result, in the order the pairs finish.
    std::function<void(const CampaignPair &pair, const IsolatedOutcome &outcome)> on_result;
    // The same for the runs of an external solver.
    std::function<void(const CampaignPair &pair, const ExternalOutcome &outcome)>
        on_external_result;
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

// The pairs of the request's shard that are not done, in campaign order, as
// positions in instances × range (instance-major), walked one at a time: a
// campaign may name billions of pairs.
class CampaignPlan {
public:
    // Throws std::invalid_argument when the campaign holds 2^64 pairs or
    // more, or a seed number does not fit beside the prefix.
    explicit CampaignPlan(const BatchRequest &request);

    // The pairs planned, the done ones left out.
    uint64_t size() const { return size_; }
    // The next planned position; none once every one was given.
    std::optional<uint64_t> next();

private:
    const BatchRequest &request_;
    SeedRange positions_;
    uint64_t shard_pairs_ = 0;
    uint64_t walked_ = 0;
    uint64_t size_ = 0;
};

// Solves every planned pair, keeping `jobs` solves running. SIGINT or
// SIGTERM during the run kills the running solves (their pairs are not
// reported) and returns what finished, with `interrupted` set. Throws
// std::invalid_argument when a challenge cannot be read or generated,
// ModuleError when the module fails to load, and SupervisionError when
// the system refuses the first solve, after ending the other solves.
BatchRun run_batch(const BatchRequest &request, const BatchCallbacks &callbacks);

// The number of processors this process may run on.
unsigned available_processors();

}  // namespace velk::host
